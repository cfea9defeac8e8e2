// The calculator.
#pragma once

#include "core/shell.h"

namespace vex::accessories {

core::Step runCalculator(core::Shell& shell);

}  // namespace vex::accessories
