#include "accessories/calculator.h"

#include "core/home_screen.h"

namespace vex::accessories {

core::Step runCalculator(core::Shell&) { return core::Step{&core::showHomeScreen}; }

}  // namespace vex::accessories
