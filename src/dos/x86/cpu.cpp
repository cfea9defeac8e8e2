#include "dos/x86/cpu.h"

#include <x86emu.h>

#include <optional>
#include <stdexcept>

namespace vex::dos::x86 {

struct Cpu::State {
  x86emu_t* emu = nullptr;
  Memory* memory = nullptr;
  bool hostCall = false;
  std::optional<std::uint8_t> fault;
};

namespace {

// Called by the library for every interrupt; only the host call stops the run, the rest go
// through the vector table as on a PC (so programs can hook any vector).
int onInterrupt(x86emu_t* emu, u8 number, unsigned type) {
  auto* state = static_cast<Cpu::State*>(emu->_private);
  if (number == kHostCallVector) {
    state->hostCall = true;
    x86emu_stop(emu);
    return 1;
  }
  // A fault that the program has no handler of its own for ends the run; returning from a
  // stub would only restart the faulting instruction.
  if ((type & 0xFF) == INTR_TYPE_FAULT && state->memory->word(number * 4u) == stubOffset(number) &&
      state->memory->word(number * 4u + 2) == kBiosSegment) {
    state->fault = number;
    x86emu_stop(emu);
    return 1;
  }
  return 0;
}

}  // namespace

Cpu::Cpu(Memory& memory) : state_(std::make_unique<State>()) {
  state_->emu = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
  if (state_->emu == nullptr) throw std::runtime_error("CPU emulator unavailable");
  x86emu_t* emu = state_->emu;
  emu->_private = state_.get();
  state_->memory = &memory;
  for (std::uint32_t page = 0; page < kMemorySize; page += X86EMU_PAGE_SIZE) {
    x86emu_set_page(emu, page, memory.data() + page);
  }
  // The vector table, the BIOS data and the adapters' memory hold no code: a jump there
  // is a program gone astray, not something to execute.
  x86emu_set_perm(emu, 0, 0x4FF, X86EMU_PERM_RW);
  x86emu_set_perm(emu, kConventionalEnd, 0xEFFFF, X86EMU_PERM_RW);
  x86emu_set_intr_handler(emu, onInterrupt);
}

Cpu::~Cpu() { x86emu_done(state_->emu); }

Registers Cpu::registers() const {
  const x86emu_regs_t& x = state_->emu->x86;
  Registers r;
  r.ax = x.R_AX;
  r.bx = x.R_BX;
  r.cx = x.R_CX;
  r.dx = x.R_DX;
  r.si = x.R_SI;
  r.di = x.R_DI;
  r.bp = x.R_BP;
  r.sp = x.R_SP;
  r.ip = x.R_IP;
  r.flags = static_cast<std::uint16_t>(x.R_FLG);
  r.cs = x.R_CS;
  r.ds = x.R_DS;
  r.es = x.R_ES;
  r.ss = x.R_SS;
  return r;
}

void Cpu::setRegisters(const Registers& r) {
  x86emu_t* emu = state_->emu;
  x86emu_regs_t& x = emu->x86;
  x.R_AX = r.ax;
  x.R_BX = r.bx;
  x.R_CX = r.cx;
  x.R_DX = r.dx;
  x.R_SI = r.si;
  x.R_DI = r.di;
  x.R_BP = r.bp;
  x.R_ESP = r.sp;
  x.R_EIP = r.ip;
  x.R_FLG = (x.R_FLG & 0xFFFF0000u) | r.flags | 0x0002u;
  x86emu_set_seg_register(emu, x.R_CS_SEL, r.cs);
  x86emu_set_seg_register(emu, x.R_DS_SEL, r.ds);
  x86emu_set_seg_register(emu, x.R_ES_SEL, r.es);
  x86emu_set_seg_register(emu, x.R_SS_SEL, r.ss);
}

StopReason Cpu::run(std::uint64_t maxInstructions) {
  x86emu_t* emu = state_->emu;
  state_->hostCall = false;
  state_->fault.reset();
  emu->max_instr = emu->x86.R_TSC + maxInstructions;
  const unsigned why = x86emu_run(emu, X86EMU_RUN_MAX_INSTR);
  if (state_->hostCall) return StopReason::kHostCall;
  if (state_->fault) return StopReason::kFault;
  if ((why & X86EMU_RUN_NO_EXEC) != 0) return StopReason::kNoCode;
  if ((why & X86EMU_RUN_MAX_INSTR) != 0) return StopReason::kSliceEnded;
  return StopReason::kHalted;
}

std::uint8_t Cpu::faultVector() const { return state_->fault.value_or(0); }

std::uint64_t Cpu::instructions() const { return state_->emu->x86.R_TSC; }

}  // namespace vex::dos::x86
