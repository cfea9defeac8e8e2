// VER: the shell's version and the DOS version line, below the prompt line.
#pragma once

#include "core/shell.h"

namespace vex::commands {

// DOS's VER report goes to this file in the current folder and stays there.
inline constexpr const char* kVersionReportFile = "TEMP.TMP";

core::Step showVersionReport(core::Shell& shell);

}  // namespace vex::commands
