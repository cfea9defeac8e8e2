// INT 21h FCB basics: parsing a file name into an FCB, as programs do with their arguments.
#include "dos/x86/loader.h"
#include "dos/x86/services.h"

namespace vex::dos::x86 {

namespace {

void parseName(Machine& m, Registers& r) {  // 29h
  const std::uint32_t from = at(r.ds, r.si);
  const std::string text = m.memory.readString(from, 128);
  const FcbParse parsed = parseFcbName(text, m.memory, at(r.es, r.di), r.al());
  r.si = static_cast<std::uint16_t>(r.si + parsed.consumed);
  r.setAl(parsed.badDrive ? 0xFF : parsed.wildcards ? 1 : 0);
}

}  // namespace

void addFcbServices(ServiceTable& t) { t[0x29] = parseName; }

}  // namespace vex::dos::x86
