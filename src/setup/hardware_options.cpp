#include "setup/hardware_options.h"

#include "core/settings.h"
#include "setup/setup_menu.h"

namespace vex::setup {

using console::End;
using core::Step;

namespace {

constexpr char kEsc[] = "\x1b";

void printDriveBlock(console::Console& con, const core::Settings& s, int i) {
  con.printText("Floppy Drive", End::kJoined);
  con.printNumber(static_cast<float>(i), End::kJoined);
  con.printText("]");
  con.printText("Name: " + s.floppyName[i]);
  con.printText("Type: " + s.floppyType[i]);
  con.printText("Size(KB):", End::kJoined);
  con.printNumber(s.floppySizeKb[i]);
}

}  // namespace

Step HardwareOptionsScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  core::Settings& s = shell.settings;
  con.clearScreen();
  con.printText("Hardware Options. Press ESC to exit");
  con.printText("");
  con.printText("F]loppy Disk Drives:", End::kJoined);
  con.printNumber(s.floppyCount);
  con.printText("");
  // The count is kept as typed, but the record holds ten drives: a larger count lists ten.
  const float count = s.floppyCount;
  for (int i = 1; i <= core::kMaxFloppies && i <= count; ++i) printDriveBlock(con, s, i);
  con.printText("");

  const std::string key = readSetupKey(shell);
  if (key == "f") {
    s.floppyCount = con.inputNumber("How many Floppy drives do you have", true);
    return Step{&HardwareOptionsScreen};
  }
  if (key == kEsc) return Step{&openSetupMenu};
  // A digit key gives its digit, any other key 0.
  const double drive = console::textToNumber(shell.lastKey);
  if (drive >= 1 && drive <= s.floppyCount && drive <= core::kMaxFloppies) {
    shell.floppyDrive = static_cast<int>(drive);
    return Step{&FloppyDriveScreen};
  }
  return Step{&HardwareOptionsScreen};
}

Step FloppyDriveScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  core::Settings& s = shell.settings;
  const int d = shell.floppyDrive;
  if (d < 1 || d > core::kMaxFloppies) return Step{&HardwareOptionsScreen};
  con.clearScreen();
  con.printText("Options for Floppy Drive ", End::kJoined);
  con.printNumber(static_cast<float>(d));
  con.printText("");
  con.printText("N]ame:" + s.floppyName[d]);
  con.printText("T]ype:" + s.floppyType[d]);
  con.printText("S]ize(KB):", End::kJoined);
  con.printNumber(s.floppySizeKb[d]);
  con.printText("");
  con.printText("Esc to exit");

  const std::string key = readSetupKey(shell);
  if (key == "n") {
    std::string name = con.inputText("Name of drive(drive letter):", true);
    if (name.size() == 1) s.floppyName[d] = storableText(console::toUpper(name));
  } else if (key == "t") {
    auto pair = con.inputLine("Type of drive (5,2 or 3,5 inch):", true,
                              {console::ItemKind::kNumber, console::ItemKind::kNumber});
    const float inches = std::get<float>(pair[0]);
    const float tenths = std::get<float>(pair[1]);
    if (inches == 5 && tenths == 2) s.floppyType[d] = "5,2";
    if (inches == 3 && tenths == 5) s.floppyType[d] = "3,5";
  } else if (key == "s") {
    con.printText("Size of drive:");
    con.printText("160, 180, 320, 360, 720, 1200 1440 or 2880 KB");
    const float size = con.inputNumber("Size of drive (160-2880):", true);
    if (size >= 160 && size <= 2880) s.floppySizeKb[d] = size;
  } else {
    return Step{&HardwareOptionsScreen};
  }
  return Step{&FloppyDriveScreen};
}

Step PathOptionsScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  core::Settings& s = shell.settings;
  con.clearScreen();
  con.printText("Path Options.");
  con.printText("");
  con.printText("Path: " + s.pathSetting);
  con.printText("");
  const std::string answer =
      con.inputText("New path: (One space to use path specified in AUTOEXEC)", false);
  // One blank alone means the PATH that DOS already has; the item form would trim it away.
  if (con.lastInputLine() == " ") {
    s.pathSetting = "USEDOSPATH";
  } else if (!answer.empty() && answer.find_first_of("<>|") == std::string::npos) {
    // Stored in SETPATH.BAT's PATH line, where DOS would read these as redirections or a
    // pipe at every start; such a path is not taken.
    s.pathSetting = answer;
  }
  return Step{&openSetupMenu};
}

Step AnalyzerOptionsScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  core::Settings& s = shell.settings;
  con.clearScreen();
  con.printText("S]upport for Password Analyzer: " +
                core::tableEntry(shell.tables.yesNoNames, s.analyzerSupport));
  const std::string key = readSetupKey(shell);
  if (key == kEsc) return Step{&openSetupMenu};
  if (key == "s") s.analyzerSupport = switchedFlag(s.analyzerSupport);
  return Step{&AnalyzerOptionsScreen};
}

}  // namespace vex::setup
