#include "accessories/help_screen.h"

#include <string>

#include "core/home_screen.h"

namespace vex::accessories {

core::Step showHelp(core::Shell& shell) {
  console::Console& con = shell.con;
  con.clearScreen();
  const std::string rows[] = {
      "",
      std::string("Tarnwick Operating System v. ") + core::kVersionText,
      "",
      "NEW IN THIS VERSION:",
      " - User-friendly commands",
      " - Can use file as Screensaver",
      "WARNING! WE DO NOT BE RESPONSE OF ANY DAMAGE DONE TO YOUR COMPUTER IN ANY KIND!",
      "PROGRAM MAY STILL CRASH LIKE XELO 2.0 IF YOU USE BIG PROGRAMS WHAT NEED LOT",
      "OF MEMORY!",
  };
  for (const std::string& row : rows) con.printText(row);
  core::waitForAnyKey(shell);
  return core::Step{&core::showHomeScreen};
}

}  // namespace vex::accessories
