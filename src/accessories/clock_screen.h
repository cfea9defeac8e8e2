// The clock screen.
#pragma once

#include "core/shell.h"

namespace vex::accessories {

core::Step showClock(core::Shell& shell);

}  // namespace vex::accessories
