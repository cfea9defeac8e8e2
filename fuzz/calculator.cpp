// The calculator on any keys: no crash or undefined behaviour, the display never leaves its
// cell and the marks stay one column wide.
#include "accessories/calculator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void fail(const char* what, const std::string& cell) {
  std::fprintf(stderr, "%s: \"%s\"\n", what, cell.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kKeys[] = {"0", "1", "2", "3", "4", "5", "6",  "7", "8",
                                      "9", ".", "+", "-", "*", "/", "\r", "c", "C",
                                      "m", "M", "r", "R", "x", "E", " "};
  vex::accessories::Calculator calc;
  for (std::size_t i = 0; i < size; ++i) {
    // High bit set: a raw byte as the key, else one of the calculator's own keys.
    const std::string key = data[i] & 0x80 ? std::string(1, static_cast<char>(data[i] & 0x7F))
                                           : kKeys[data[i] % (sizeof kKeys / sizeof kKeys[0])];
    if (calc.pressKey(key) == vex::accessories::Calculator::Outcome::kLeave) return 0;
    const std::string cell = calc.displayCell();
    if (cell.size() > 8) fail("the display leaves its cell", cell);
    if (calc.memoryMark().size() != 1 || calc.errorMark().size() != 1) fail("a mark", cell);
  }
  return 0;
}
