// The two CPU libraries side by side on one .COM file each: the time to set up, the time to
// run, and BP at the end (cpu_checks.asm leaves 0 there when every check passed).
// Build: g++ -O2 -std=c++20 bench/x86/library_compare.cpp -o compare -lx86emu -lunicorn
// Run:   ./compare CHECKS.COM LOOP.COM   (with PERM=1 the x86emu run also sets the page
//        permissions that vex sets)
#include <unicorn/unicorn.h>
#include <x86emu.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

static std::vector<unsigned char> loadFile(const char* p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
static double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
static std::vector<unsigned char> mem(0x110000);
static bool done;
static int xintr(x86emu_t* emu, u8 num, unsigned type) {
  if (num == 0x21) {
    if (emu->x86.R_AH == 0x4C) {
      done = true;
      x86emu_stop(emu);
    }
    return 1;
  }
  (void)type;
  return 0;  // through the IVT
}
static void runX86emu(const char* path) {
  std::fill(mem.begin(), mem.end(), 0);
  auto prog = loadFile(path);
  std::memcpy(&mem[0x10100], prog.data(), prog.size());
  double t0 = now();
  x86emu_t* emu = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
  for (unsigned p = 0; p < 0x110000 / 4096; ++p) x86emu_set_page(emu, p * 4096, &mem[p * 4096]);
  if (getenv("PERM")) {
    x86emu_set_perm(emu, 0, 0x4FF, X86EMU_PERM_RW);
    x86emu_set_perm(emu, 0xA0000, 0xEFFFF, X86EMU_PERM_RW);
  }
  x86emu_set_intr_handler(emu, xintr);
  x86emu_set_seg_register(emu, emu->x86.R_CS_SEL, 0x1000);
  x86emu_set_seg_register(emu, emu->x86.R_DS_SEL, 0x1000);
  x86emu_set_seg_register(emu, emu->x86.R_ES_SEL, 0x1000);
  x86emu_set_seg_register(emu, emu->x86.R_SS_SEL, 0x1000);
  emu->x86.R_EIP = 0x100;
  emu->x86.R_ESP = 0xFFFE;
  done = false;
  double t1 = now();
  unsigned r = x86emu_run(emu, 0);
  double t2 = now();
  std::printf("x86emu %s: done=%d run=%u bp=%04x setup=%.3fms run=%.3fs instr=%llu\n", path, done,
              r, emu->x86.R_BP, (t1 - t0) * 1e3, t2 - t1, (unsigned long long)emu->x86.R_TSC);
  x86emu_done(emu);
}

static void ucIntr(uc_engine* uc, uint32_t intno, void*) {
  uint16_t ah, ip, cs, sp, fl, ss;
  int32_t eax;
  uc_reg_read(uc, UC_X86_REG_EAX, &eax);
  ah = (eax >> 8) & 0xFF;
  if (intno == 0x21) {
    if (ah == 0x4C) {
      done = true;
      uc_emu_stop(uc);
    }
    return;
  }
  // deliver through the IVT
  uc_reg_read(uc, UC_X86_REG_IP, &ip);
  uc_reg_read(uc, UC_X86_REG_CS, &cs);
  uc_reg_read(uc, UC_X86_REG_SP, &sp);
  uc_reg_read(uc, UC_X86_REG_SS, &ss);
  uc_reg_read(uc, UC_X86_REG_FLAGS, &fl);
  uint16_t frame[3] = {ip, cs, fl};
  sp -= 6;
  uc_mem_write(uc, ss * 16 + sp, frame, 6);
  uint16_t vec[2];
  uc_mem_read(uc, intno * 4, vec, 4);
  uc_reg_write(uc, UC_X86_REG_SP, &sp);
  uint16_t ncs = vec[1], nip = vec[0];
  uc_reg_write(uc, UC_X86_REG_CS, &ncs);
  uc_reg_write(uc, UC_X86_REG_IP, &nip);
}
static bool ucInvalid(uc_engine* uc, void*) {
  uint16_t ip, cs;
  uc_reg_read(uc, UC_X86_REG_IP, &ip);
  uc_reg_read(uc, UC_X86_REG_CS, &cs);
  ucIntr(uc, 6, nullptr);
  return true;
}
static void runUnicorn(const char* path) {
  std::fill(mem.begin(), mem.end(), 0);
  auto prog = loadFile(path);
  std::memcpy(&mem[0x10100], prog.data(), prog.size());
  double t0 = now();
  uc_engine* uc;
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) {
    std::puts("uc_open failed");
    return;
  }
  uc_mem_map_ptr(uc, 0, 0x110000 & ~0xFFF, UC_PROT_ALL, mem.data());
  uc_hook h1, h2;
  uc_hook_add(uc, &h1, UC_HOOK_INTR, (void*)ucIntr, nullptr, 1, 0);
  uc_hook_add(uc, &h2, UC_HOOK_INSN_INVALID, (void*)ucInvalid, nullptr, 1, 0);
  uint16_t seg = 0x1000, sp = 0xFFFE;
  uc_reg_write(uc, UC_X86_REG_CS, &seg);
  uc_reg_write(uc, UC_X86_REG_DS, &seg);
  uc_reg_write(uc, UC_X86_REG_ES, &seg);
  uc_reg_write(uc, UC_X86_REG_SS, &seg);
  uc_reg_write(uc, UC_X86_REG_SP, &sp);
  done = false;
  double t1 = now();
  uc_err e = uc_emu_start(uc, 0x10100, 0xFFFFFFFF, 0, 0);
  // The invalid-instruction hook ends the run even when it asks to go on: start again at
  // CS:IP, a few times at most.
  for (int again = 0; !done && e == UC_ERR_OK && again < 10; ++again) {
    uint16_t cs, ip;
    uc_reg_read(uc, UC_X86_REG_CS, &cs);
    uc_reg_read(uc, UC_X86_REG_IP, &ip);
    e = uc_emu_start(uc, cs * 16u + ip, 0xFFFFFFFF, 0, 0);
  }
  double t2 = now();
  uint16_t bp, ip2, cs2;
  uc_reg_read(uc, UC_X86_REG_BP, &bp);
  uc_reg_read(uc, UC_X86_REG_IP, &ip2);
  uc_reg_read(uc, UC_X86_REG_CS, &cs2);
  std::printf("  stopped at %04x:%04x\n", cs2, ip2);
  std::printf("unicorn %s: done=%d err=%s bp=%04x setup=%.3fms run=%.3fs\n", path, done,
              uc_strerror(e), bp, (t1 - t0) * 1e3, t2 - t1);
  uc_close(uc);
}
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    runX86emu(argv[i]);
    runUnicorn(argv[i]);
  }
}
