#include "setup/screensaver_options.h"

#include "core/settings.h"
#include "setup/setup_menu.h"

namespace vex::setup {

using console::End;
using core::Step;

namespace {

constexpr char kEsc[] = "\x1b";

void printClassicLayout(console::Console& con, const core::Settings& s) {
  con.printText("D]elay:", End::kJoined);
  con.printNumber(s.screensaverDelay);
  con.printText("T]ext to be printed:");
  con.printText(s.screensaverText);
  con.printText("S]peed:", End::kJoined);
  con.printNumber(s.screensaverSpeed);
  if (s.screensaverColor == 99) {
    con.printText("C]olor of text: Random");
  } else {
    con.printText("C]olor of text:", End::kJoined);
    con.printNumber(s.screensaverColor);
  }
  con.printText("");
  con.printText("Esc to Exit.");
  con.printText("");
}

// The text or file-name question: the request on its own row, then only "? ".
void askScreensaverText(console::Console& con, core::Settings& s, const char* request) {
  con.printText(request);
  std::string text = con.inputText("", true);
  if (!text.empty()) s.screensaverText = storableText(std::move(text));
}

}  // namespace

Step ScreensaverOptionsScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  core::Settings& s = shell.settings;
  con.clearScreen();
  con.printText("Screensaver Options");
  con.printText("");
  con.printText("U]se: " + core::tableEntry(shell.tables.screensaverKindNames, s.screensaverKind));
  con.printText("");
  const bool classic = s.screensaverKind == 0;
  if (classic) {
    printClassicLayout(con, s);
  } else {
    con.printText("F]ile name:" + s.screensaverText);
  }

  const std::string key = readSetupKey(shell);
  if (key == kEsc) return Step{&openSetupMenu};
  if (key == "u") {
    s.screensaverKind = switchedFlag(s.screensaverKind);
  } else if (classic && key == "d") {
    float delay =
        con.inputNumber("Give delay after screensaver activates in seconds(10-600)", true);
    if (delay >= 10 && delay <= 600) s.screensaverDelay = delay;
  } else if (classic && key == "t") {
    askScreensaverText(con, s,
                       "Give text to appear in screen: (Length max. 255 letters, empty to quit.)");
  } else if (classic && key == "s") {
    float speed = con.inputNumber(
        "Give speed for text appearing to screen (1-100 hundreths of second.)", true);
    if (speed >= 1 && speed <= 100) s.screensaverSpeed = speed;
  } else if (classic && key == "c") {
    return Step{&ColorChoiceScreen};
  } else if (!classic && key == "f") {
    askScreensaverText(con, s, "Give file name to use as screensaver");
  }
  return Step{&ScreensaverOptionsScreen};
}

Step ColorChoiceScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  con.clearScreen();
  for (int n = 1; n <= 15; ++n) {
    con.setColor(n);
    con.printText("Color", End::kJoined);
    con.printNumber(static_cast<float>(n), End::kZone);
  }
  con.setColor(15);
  float color = con.inputNumber("Give color of text: (1-15, 99 for random color)", true);
  if (color == 99 || (color >= 1 && color <= 15)) shell.settings.screensaverColor = color;
  return Step{&ScreensaverOptionsScreen};
}

Step DisplayOptionsScreen(core::Shell& shell) {
  console::Console& con = shell.con;
  core::Settings& s = shell.settings;
  con.clearScreen();
  con.printText("Display Options");
  con.printText("");
  con.printText("W]ait for key after execution: " +
                core::tableEntry(shell.tables.yesNoNames, s.waitForKey));
  const std::string key = readSetupKey(shell);
  if (key == kEsc) return Step{&openSetupMenu};
  if (key == "w") s.waitForKey = switchedFlag(s.waitForKey);
  return Step{&DisplayOptionsScreen};
}

}  // namespace vex::setup
