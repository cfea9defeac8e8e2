// The numbered setup menu; choice 8 saves every setting and goes back to the prompt. Also the
// small rules that every setup screen shares.
#pragma once

#include <string>

#include "core/shell.h"

namespace vex::setup {

core::Step openSetupMenu(core::Shell& shell);

// Waits for one key (no time-out) into lastKey and returns its lower-case copy.
std::string readSetupKey(core::Shell& shell);

// A flag switched: rounded to a whole number, lowest bit inverted (0 gives 1, 1 gives 0).
float switchedFlag(float flag);

// A typed text as the settings files can hold it: a double quote would end its quoted item
// early, so it is stored as a single quote.
std::string storableText(std::string text);

}  // namespace vex::setup
