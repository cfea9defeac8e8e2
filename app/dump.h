// The headless screen dump: 25 lines of glyphs and/or attributes, then the cursor line.
#pragma once

#include <string>

#include "machine/screen.h"
#include "options.h"

namespace vex::app {

std::string dumpScreen(const machine::Screen& screen, DumpKind kind);

// Writes a dump to standard output and flushes it; false, with errno set, when it could not
// be written whole (closed, full or broken output).
bool writeDump(const std::string& dump);

}  // namespace vex::app
