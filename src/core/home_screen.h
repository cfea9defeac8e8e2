// The home screen (title bar, banner, command list), VEXIT and the wait for any key.
#pragma once

#include "core/shell.h"

namespace vex::core {

// Draws the home screen and goes on to the prompt loop.
Step showHomeScreen(Shell& shell);
// The current directory as the title bar shows it: one that does not fit before the date and
// time loses its start to "...".
std::string titleBarDirectory(const std::string& directory);
// VEXIT: the thanks message, the hand-off batch removed, exit code 0.
Step exitShell(Shell& shell);
// Waits until any key arrives and discards it; prints nothing.
void waitForAnyKey(Shell& shell);

}  // namespace vex::core
