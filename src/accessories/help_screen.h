// The help screen.
#pragma once

#include "core/shell.h"

namespace vex::accessories {

core::Step showHelp(core::Shell& shell);

}  // namespace vex::accessories
