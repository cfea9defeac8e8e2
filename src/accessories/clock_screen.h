// The clock screen: the date and the time of day, kept current, until a key.
#pragma once

#include "core/shell.h"

namespace vex::accessories {

// Ends in the home screen; the key that ends it is used up.
core::Step showClock(core::Shell& shell);

}  // namespace vex::accessories
