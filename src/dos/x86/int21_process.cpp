// INT 21h processes and memory: EXEC of a child with its exit code, the ends of a program,
// the PSP, and the memory arena (allocate, free, resize).
#include "dos/x86/loader.h"
#include "dos/x86/services.h"

namespace vex::dos::x86 {

namespace {

void terminate(Machine& m, Registers&) { m.endProcess(0); }            // 00h
void exitWithCode(Machine& m, Registers& r) { m.endProcess(r.al()); }  // 4Ch

void exitCode(Machine& m, Registers& r) {  // 4Dh
  r.ax = static_cast<std::uint16_t>((static_cast<int>(m.lastEndKind()) << 8) | m.lastExitCode());
  r.succeed();
}

void currentPsp(Machine& m, Registers& r) { r.bx = m.process().psp; }  // 51h, 62h
void setPsp(Machine& m, Registers& r) { m.process().psp = r.bx; }      // 50h

void execute(Machine& m, Registers& r) {  // 4Bh
  if (r.al() != 0) {                      // loading without running, and overlays, are not given
    m.unsupported(0x21, r.ah());
    return;
  }
  const std::string path = m.memory.readString(at(r.ds, r.dx), 128);
  const std::uint32_t block = at(r.es, r.bx);
  // No block of its own: the child gets a copy of the caller's.
  std::uint16_t environment = m.memory.word(block);
  if (environment == 0) environment = m.memory.word(linear(m.process().psp, 0x2C));
  const std::uint32_t tailAt = at(m.memory.word(block + 4), m.memory.word(block + 2));
  const std::uint8_t length = std::min<std::uint8_t>(m.memory.byte(tailAt), 126);
  std::string tail = m.memory.read(tailAt + 1, length);
  if (const auto cr = tail.find('\r'); cr != std::string::npos) tail.resize(cr);
  const std::string absolute = m.files->absolute(path);
  try {
    m.runChild(absolute, tail, environment);
  } catch (const LoadError& e) {
    r.fail(e.dosError);
    return;
  }
  r.succeed();
}

void allocate(Machine& m, Registers& r) {  // 48h
  const MemoryArena::Result result = m.arena.allocate(r.bx, m.process().psp);
  if (result.error != 0) {
    r.fail(result.error);
    r.bx = result.largest;
    return;
  }
  r.ax = result.segment;
  r.succeed();
}

void release(Machine& m, Registers& r) {  // 49h
  if (const std::uint16_t error = m.arena.free(r.es); error != 0) {
    r.fail(error);
    return;
  }
  r.succeed();
}

void resize(Machine& m, Registers& r) {  // 4Ah
  const MemoryArena::Result result = m.arena.resize(r.es, r.bx);
  if (result.error != 0) {
    r.fail(result.error);
    r.bx = result.largest;
    return;
  }
  if (r.es == m.process().psp) {
    m.memory.setWord(linear(r.es, 2), static_cast<std::uint16_t>(r.es + r.bx));
  }
  r.succeed();
}

}  // namespace

void addProcessServices(ServiceTable& t) {
  t[0x00] = terminate;
  t[0x48] = allocate;
  t[0x49] = release;
  t[0x4A] = resize;
  t[0x4B] = execute;
  t[0x4C] = exitWithCode;
  t[0x4D] = exitCode;
  t[0x50] = setPsp;
  t[0x51] = currentPsp;
  t[0x62] = currentPsp;
}

}  // namespace vex::dos::x86
