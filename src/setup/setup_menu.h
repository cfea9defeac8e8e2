// The numbered setup menu; choice 8 saves every setting and goes back to the prompt.
#pragma once

#include "core/shell.h"

namespace vex::setup {

core::Step openSetupMenu(core::Shell& shell);

}  // namespace vex::setup
