#include "accessories/clock_screen.h"

#include <cstdint>

#include "core/home_screen.h"
#include "core/prompt_editor.h"

namespace vex::accessories {

core::Step showClock(core::Shell& shell) {
  console::Console& con = shell.con;
  con.clearScreen();
  con.locate(1, 1);
  con.printText("VEX CLOCK");
  con.locate(6, 1);
  con.printText("Press any key back to prompt.");
  for (;;) {
    con.locate(3, 1);
    con.printText(core::dateText(con));
    con.locate(4, 1);
    con.printText(core::timeText(con));
    // Only a key or a new minute can change what the screen shows, so sleep until one comes.
    if (!con.waitIdle(UINT64_MAX, /*wakeOnMinute=*/true).key.empty()) break;
  }
  return core::Step{&core::showHomeScreen};
}

}  // namespace vex::accessories
