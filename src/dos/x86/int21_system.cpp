// INT 21h system services: date and time from the session clock, the DOS version, the
// interrupt vectors, the Ctrl-C and verify flags, country and code page facts.
#include <ctime>

#include "dos/x86/services.h"

namespace vex::dos::x86 {

namespace {

void date(Machine& m, Registers& r) {  // 2Ah
  const machine::ClockTime now = m.session.clock.now();
  std::tm t{};
  t.tm_year = now.year - 1900;
  t.tm_mon = now.month - 1;
  t.tm_mday = now.day;
  t.tm_hour = 12;
  std::mktime(&t);
  r.cx = static_cast<std::uint16_t>(now.year);
  r.setDh(static_cast<std::uint8_t>(now.month));
  r.setDl(static_cast<std::uint8_t>(now.day));
  r.setAl(static_cast<std::uint8_t>(t.tm_wday));
}

void time(Machine& m, Registers& r) {  // 2Ch
  const machine::ClockTime now = m.session.clock.now();
  const double seconds = m.session.clock.secondsSinceMidnight();
  r.setCh(static_cast<std::uint8_t>(now.hour));
  r.setCl(static_cast<std::uint8_t>(now.minute));
  r.setDh(static_cast<std::uint8_t>(now.second));
  r.setDl(static_cast<std::uint8_t>(static_cast<int>(seconds * 100) % 100));
}

// The session's clock belongs to the session: a program may not set it.
void refuseClock(Machine&, Registers& r) { r.setAl(0xFF); }  // 2Bh, 2Dh

void version(Machine&, Registers& r) {  // 30h
  r.ax = 0x0003;                        // 3.00
  r.bx = 0xFF00;
  r.cx = 0;
}

void setVector(Machine& m, Registers& r) {  // 25h
  m.memory.setWord(static_cast<std::uint32_t>(r.al()) * 4, r.dx);
  m.memory.setWord(static_cast<std::uint32_t>(r.al()) * 4 + 2, r.ds);
}

void getVector(Machine& m, Registers& r) {  // 35h
  r.bx = m.memory.word(static_cast<std::uint32_t>(r.al()) * 4);
  r.es = m.memory.word(static_cast<std::uint32_t>(r.al()) * 4 + 2);
}

void breakFlag(Machine& m, Registers& r) {  // 33h
  switch (r.al()) {
    case 0x00:
      r.setDl(0);
      break;
    case 0x01:
      break;
    case 0x05:
      r.setDl(3);
      break;  // booted from C:
    case 0x06:
      r.bx = 0x0003;
      r.dx = 0;
      break;
    default:
      m.unsupported(0x21, r.ah());
  }
}

void verifyFlag(Machine&, Registers& r) { r.setAl(0); }  // 54h
void setVerify(Machine&, Registers&) {}                  // 2Eh

void switchChar(Machine&, Registers& r) {  // 37h
  if (r.al() == 0) {
    r.setDl('/');
    r.setAl(0);
  } else {
    r.setAl(0xFF);
  }
}

void country(Machine& m, Registers& r) {  // 38h
  const std::uint32_t info = at(r.ds, r.dx);
  for (std::uint32_t i = 0; i < 34; ++i) m.memory.setByte(info + i, 0);
  m.memory.setWord(info, 0);  // month day year
  m.memory.write(info + 2, "$");
  m.memory.write(info + 7, ",");
  m.memory.write(info + 9, ".");
  m.memory.write(info + 11, "-");
  m.memory.write(info + 13, ":");
  m.memory.setByte(info + 16, 2);
  r.bx = 1;
  r.succeed();
}

void codePage(Machine& m, Registers& r) {  // 66h
  if (r.al() == 1) {
    r.bx = 437;
    r.dx = 437;
    r.succeed();
    return;
  }
  m.unsupported(0x21, r.ah());
}

void extendedError(Machine& m, Registers& r) {  // 59h
  r.ax = m.lastError;
  r.bx = m.lastError == 0 ? 0 : 0x0D01;  // class: unknown; action: retry
  r.setCh(m.lastError == 0 ? 0 : 1);     // locus: unknown
}

void diskReset(Machine&, Registers&) {}  // 0Dh: nothing is cached

void allocationStrategy(Machine&, Registers& r) {  // 58h
  if (r.al() == 0) r.ax = 0;
  r.succeed();
}

}  // namespace

void addSystemServices(ServiceTable& t) {
  t[0x0D] = diskReset;
  t[0x25] = setVector;
  t[0x2A] = date;
  t[0x2B] = refuseClock;
  t[0x2C] = time;
  t[0x2D] = refuseClock;
  t[0x2E] = setVerify;
  t[0x30] = version;
  t[0x33] = breakFlag;
  t[0x35] = getVector;
  t[0x37] = switchChar;
  t[0x38] = country;
  t[0x54] = verifyFlag;
  t[0x58] = allocationStrategy;
  t[0x59] = extendedError;
  t[0x66] = codePage;
}

}  // namespace vex::dos::x86
