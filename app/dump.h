// The headless screen dump: 25 lines of glyphs and/or attributes, then the cursor line.
#pragma once

#include <string>

#include "machine/screen.h"
#include "options.h"

namespace vex::app {

std::string dumpScreen(const machine::Screen& screen, DumpKind kind);

}  // namespace vex::app
