#include "setup/command_options.h"

#include <array>

#include "setup/setup_menu.h"

namespace vex::setup {

using console::End;
using core::Step;

namespace {

// Only an empty option turns on; any other value, even one the screens never write, turns off.
void toggle(std::string& option, const char* on) { option = option.empty() ? on : ""; }

void stepSortName(std::string& name) {
  static const std::array<const char*, 4> kCycle = {"Name", "Extension", "Date", "Size"};
  for (std::size_t i = 0; i < kCycle.size(); ++i) {
    if (name == kCycle[i]) {
      name = kCycle[(i + 1) % kCycle.size()];
      return;
    }
  }
}

void stepFormat(std::string& format) {
  if (format == "/B") {
    format = "/W";
  } else if (format == "/W") {
    format = "";
  } else {
    format = "/B";
  }
}

}  // namespace

Step CommandOptionsScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  core::Settings& s = shell.settings;
  con.clearScreen();
  con.printText("Command Options");
  con.printText("1. Verify on copy: (1=ON, 0=OFF)", End::kJoined);
  con.printNumber(s.verifyOnCopy);
  con.printText("2. Directory List Options");
  con.printText("3. Back to menu");
  // Compared as typed: 1.5 is no choice at all.
  const float option = con.inputNumber("Option:", true);
  if (option == 1) s.verifyOnCopy = switchedFlag(s.verifyOnCopy);
  if (option == 2) return Step{&DirListOptionsScreen};
  if (option == 3) return Step{&openSetupMenu};
  return Step{&CommandOptionsScreen};
}

Step DirListOptionsScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  core::Settings& s = shell.settings;
  con.clearScreen();
  con.printText("Letter to change, Esc to exit.");
  con.printText("S]ort by: " + s.dirSortName);
  con.printText(s.dirOrderSwitch.empty() ? "Sort O]rder: Ascending" : "Sort O]rder: Descending");
  con.printText(s.dirGroupSwitch == "G" ? "D]irectories First." : "D]irectories Not First.");
  con.printText("");
  con.printText(s.dirPageSwitch == "/P" ? "Use P]ages" : "Don't Use P]ages");
  con.printText("");
  if (s.dirFormatSwitch.empty()) {
    con.printText("Don't use B]are Format");
    con.printText("");
    con.printText(s.dirCompressSwitch.empty() ? "Don't Show C]ompress Ratio"
                                              : "Show C]ompress Ratio");
  } else {
    con.printText("Use B]are Format");
    con.printText(s.dirFormatSwitch == "/W" ? "Use Wide Screen" : "Don't Use Wide Screen");
  }

  const std::string key = readSetupKey(shell);
  if (key == "\x1b") {
    s.dirSortLetter = s.dirSortName.substr(0, 1);
    return Step{&CommandOptionsScreen};
  }
  if (key == "s") stepSortName(s.dirSortName);
  if (key == "o") toggle(s.dirOrderSwitch, "-");
  if (key == "d") toggle(s.dirGroupSwitch, "G");
  if (key == "p") toggle(s.dirPageSwitch, "/P");
  if (key == "b") stepFormat(s.dirFormatSwitch);
  if (key == "c") toggle(s.dirCompressSwitch, "/C");
  return Step{&DirListOptionsScreen};
}

}  // namespace vex::setup
