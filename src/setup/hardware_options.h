// The hardware options (the floppy drives and their count), one floppy drive's name, type and
// size, the PATH kept for the launcher, and the password-analyzer support.
#pragma once

#include "core/shell.h"

namespace vex::setup {

core::Step HardwareOptionsScreen(core::Shell& shell);
// Edits the drive in shell.floppyDrive (1..9, set by the hardware screen).
core::Step FloppyDriveScreen(core::Shell& shell);
core::Step PathOptionsScreen(core::Shell& shell);
core::Step AnalyzerOptionsScreen(core::Shell& shell);

}  // namespace vex::setup
