#include "accessories/help_screen.h"

#include "core/home_screen.h"

namespace vex::accessories {

core::Step showHelp(core::Shell&) { return core::Step{&core::showHomeScreen}; }

}  // namespace vex::accessories
