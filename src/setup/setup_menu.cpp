#include "setup/setup_menu.h"

#include "core/home_screen.h"

namespace vex::setup {

core::Step openSetupMenu(core::Shell&) { return core::Step{&core::showHomeScreen}; }

}  // namespace vex::setup
