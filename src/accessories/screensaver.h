// The screensaver: the Classic kind scatters a text over the screen until a key; the File kind
// runs a program through the hand-off batch.
#pragma once

#include <string>

#include "console/console.h"
#include "core/shell.h"

namespace vex::accessories {

// Never comes back to its caller: the Classic kind ends in the home screen, the File kind
// ends the program.
core::Step startScreensaver(core::Shell& shell);

// Prints the text at random places, pausing `speed` hundredths of a second after each print,
// until a key is pressed (the key is used up).
void TextScreensaver(console::Console& con, const std::string& text, float speed, float colour);

// The real-time pause after a print: at least one hundredth of a second, so that a speed
// below the setup's range never makes the loop spin.
int screensaverPauseMs(float speed);

// The colour of one print for a fixed colour setting (not 99); a value that no colour
// stands for prints in 15, the normal text colour.
int screensaverFixedColor(float colour);

}  // namespace vex::accessories
