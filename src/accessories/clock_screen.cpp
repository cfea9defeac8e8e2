#include "accessories/clock_screen.h"

#include "core/home_screen.h"

namespace vex::accessories {

core::Step showClock(core::Shell&) { return core::Step{&core::showHomeScreen}; }

}  // namespace vex::accessories
