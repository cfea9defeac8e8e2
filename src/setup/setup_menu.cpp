#include "setup/setup_menu.h"

#include <cmath>
#include <cstdint>

#include "core/home_screen.h"
#include "core/settings.h"
#include "setup/command_options.h"
#include "setup/hardware_options.h"
#include "setup/screensaver_options.h"
#include "setup/security_level_screen.h"

namespace vex::setup {

using core::Step;

namespace {

Step backToPrompt(core::Shell& shell) {
  core::writeSettingsFiles(shell.con, shell.settings);
  return Step{&core::showHomeScreen};
}

}  // namespace

Step openSetupMenu(core::Shell& shell) {
  console::Console& con = shell.con;
  con.clearScreen();
  con.printText("SETUP");
  con.printText("");
  con.printText("1. Level of security");
  con.printText("2. Screensaver Options");
  con.printText("3. Display Options");
  con.printText("4. Command options");
  con.printText("5. Hardware Configuration");
  con.printText("6. Path Options");
  con.printText("7. Password Analyzer");
  con.printText("8. Back to Prompt");
  const double choice = console::roundHalfEven(con.inputNumber("", false));
  // Any choice outside 1..8, however far out, only shows the menu again: ending the shell
  // here would lose every change not yet saved.
  if (choice == 1) return Step{&SecurityLevelScreen};
  if (choice == 2) return Step{&ScreensaverOptionsScreen};
  if (choice == 3) return Step{&DisplayOptionsScreen};
  if (choice == 4) return Step{&CommandOptionsScreen};
  if (choice == 5) return Step{&HardwareOptionsScreen};
  if (choice == 6) return Step{&PathOptionsScreen};
  if (choice == 7) return Step{&AnalyzerOptionsScreen};
  if (choice == 8) return backToPrompt(shell);
  return Step{&openSetupMenu};
}

std::string readSetupKey(core::Shell& shell) {
  shell.lastKey = shell.con.waitKey();
  return console::toLower(shell.lastKey);
}

float switchedFlag(float flag) {
  const double whole = console::roundHalfEven(flag);
  if (whole == 0 || whole == 1) return static_cast<float>(static_cast<std::int64_t>(whole) ^ 1);
  // Only a hand-edited file holds another value; inverting its lowest bit (2 to 3 and back)
  // would never reach 0 or 1, so it becomes 1 and the next switch gives 0.
  return 1;
}

std::string storableText(std::string text) {
  for (char& c : text) {
    if (c == '"') c = '\'';
  }
  return text;
}

}  // namespace vex::setup
