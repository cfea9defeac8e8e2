// The screensaver.
#pragma once

#include "core/shell.h"

namespace vex::accessories {

core::Step startScreensaver(core::Shell& shell);

}  // namespace vex::accessories
