// The screensaver options (kind, delay, text or program, speed, colour), the colour samples
// with their question, and the display options (the pause after a command).
#pragma once

#include "core/shell.h"

namespace vex::setup {

core::Step ScreensaverOptionsScreen(core::Shell& shell);
core::Step ColorChoiceScreen(core::Shell& shell);
core::Step DisplayOptionsScreen(core::Shell& shell);

}  // namespace vex::setup
