// The small BIOS services: equipment and memory size, and the clock ticks of INT 1Ah from
// the session clock.
#include <algorithm>

#include "dos/x86/services.h"

namespace vex::dos::x86 {

namespace {

void equipment(Machine& m, Registers& r) { r.ax = m.memory.word(0x410); }
void memorySize(Machine& m, Registers& r) { r.ax = m.memory.word(0x413); }

// Ticks since midnight at 1193180/65536 a second.
std::uint32_t ticksNow(Machine& m) {
  return static_cast<std::uint32_t>(m.session.clock.secondsSinceMidnight() * 1193180.0 / 65536.0);
}

int bcd(int value) { return ((value / 10) << 4) | (value % 10); }

void clock(Machine& m, Registers& r) {
  const machine::ClockTime now = m.session.clock.now();
  switch (r.ah()) {
    case 0x00: {
      const std::uint32_t ticks = ticksNow(m);
      m.memory.setWord(0x46C, static_cast<std::uint16_t>(ticks));
      m.memory.setWord(0x46E, static_cast<std::uint16_t>(ticks >> 16));
      r.cx = static_cast<std::uint16_t>(ticks >> 16);
      r.dx = static_cast<std::uint16_t>(ticks);
      r.setAl(0);
      break;
    }
    case 0x02:
      r.setCh(static_cast<std::uint8_t>(bcd(now.hour)));
      r.setCl(static_cast<std::uint8_t>(bcd(now.minute)));
      r.setDh(static_cast<std::uint8_t>(bcd(now.second)));
      r.setDl(0);
      r.succeed();
      break;
    case 0x04:
      r.setCh(static_cast<std::uint8_t>(bcd(now.year / 100)));
      r.setCl(static_cast<std::uint8_t>(bcd(now.year % 100)));
      r.setDh(static_cast<std::uint8_t>(bcd(now.month)));
      r.setDl(static_cast<std::uint8_t>(bcd(now.day)));
      r.succeed();
      break;
    case 0x01:
    case 0x03:
    case 0x05:
      break;  // the session clock is not set by programs
    default:
      m.unsupported(0x1A, r.ah());
  }
}

// INT 15h: no extended memory, no configuration table; a wait sleeps.
void system(Machine& m, Registers& r) {
  switch (r.ah()) {
    case 0x88:
      r.ax = 0;
      r.succeed();
      break;
    case 0x86: {
      const std::uint32_t micros = (static_cast<std::uint32_t>(r.cx) << 16) | r.dx;
      m.videoToScreen();
      m.session.keyboard.pause(static_cast<int>(std::min<std::uint32_t>(micros / 1000, 10'000)));
      r.succeed();
      break;
    }
    case 0xC0:  // the BIOS's own answer for a table it does not have
      r.setAh(0x86);
      r.setFlag(flag::kCarry, true);
      break;
    default:
      m.unsupported(0x15, r.ah());
  }
}

}  // namespace

void addBiosServices(ServiceTable& t) {
  t[0x15] = system;
  t[0x11] = equipment;
  t[0x12] = memorySize;
  t[0x1A] = clock;
}

}  // namespace vex::dos::x86
