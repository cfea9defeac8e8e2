// The security level screen: the four levels, the current one, and the question until the
// answer lies in 0..3.
#pragma once

#include "core/shell.h"

namespace vex::setup {

core::Step SecurityLevelScreen(core::Shell& shell);

}  // namespace vex::setup
