// The host options of vex.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/clock.h"

namespace vex::app {

enum class DumpKind { kText, kAttr, kBoth };

struct Options {
  bool headless = false;
  bool dos = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> keys;      // the script text
  std::optional<std::string> keysFile;  // a file holding the script
  DumpKind dump = DumpKind::kText;
  std::optional<std::string> pngFile;  // --dump png:FILE: the final screen as a picture
  std::optional<machine::ClockTime> clock;
  std::vector<std::pair<char, std::string>> drives;
};

// Parses argv; on a bad option returns nullopt and sets error to one line naming it.
std::optional<Options> parseOptions(int argc, char** argv, std::string* error);

const char* usageText();
// GNU form: "vex (VEX) VERSION", then a short licence line.
std::string versionText();

}  // namespace vex::app
