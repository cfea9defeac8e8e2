#include "dump.h"

#include <cstdio>

#include "machine/cp437.h"

namespace vex::app {

std::string dumpScreen(const machine::Screen& screen, DumpKind kind) {
  std::string out;
  if (kind != DumpKind::kAttr) {
    for (int r = 1; r <= machine::kRows; ++r) {
      for (int c = 1; c <= machine::kCols; ++c) {
        std::uint8_t ch = screen.at(r, c).ch;
        if (ch == 0 || ch == 255) ch = ' ';
        machine::appendUtf8(out, machine::cp437ToUnicode(ch));
      }
      out += '\n';
    }
  }
  if (kind != DumpKind::kText) {
    for (int r = 1; r <= machine::kRows; ++r) {
      for (int c = 1; c <= machine::kCols; ++c) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", screen.at(r, c).attr);
        out += hex;
      }
      out += '\n';
    }
  }
  out += "cursor " + std::to_string(screen.cursorRow()) + " " +
         std::to_string(screen.cursorColumn()) + "\n";
  return out;
}

bool writeDump(const std::string& dump) {
  const bool written = std::fwrite(dump.data(), 1, dump.size(), stdout) == dump.size();
  return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}

}  // namespace vex::app
