#include "accessories/screensaver.h"

#include "core/home_screen.h"

namespace vex::accessories {

core::Step startScreensaver(core::Shell&) { return core::Step{&core::showHomeScreen}; }

}  // namespace vex::accessories
