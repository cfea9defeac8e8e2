#include "setup/security_level_screen.h"

#include "setup/setup_menu.h"

namespace vex::setup {

using console::End;

core::Step SecurityLevelScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  con.clearScreen();
  con.printText("Level of security:");
  con.printText("");
  con.printText("0. No restrictions");
  con.printText("1. DEL *.* command not allowed");
  con.printText("2. DEL command not allowed");
  con.printText("3. DEL, COPY, MOVE and REN commands not allowed.");
  con.printText("");
  con.printText("Security level is", End::kJoined);
  con.printNumber(shell.settings.securityLevel);
  // Stored as typed, fractions included; asked again on the next row while out of range.
  float& level = shell.settings.securityLevel;
  do {
    level = con.inputNumber("Security level(0-3)", true);
  } while (!(level >= 0 && level <= 3));
  shell.con.files().setRestriction(dos::Restriction(level));
  return core::Step{&openSetupMenu};
}

}  // namespace vex::setup
