// The help screen: the shell's name and version, what is new, a warning; until a key.
#pragma once

#include "core/shell.h"

namespace vex::accessories {

// Ends in the home screen; the key that ends it is used up.
core::Step showHelp(core::Shell& shell);

}  // namespace vex::accessories
