#include "core/home_screen.h"

#include "core/handoff_batch.h"
#include "core/prompt_editor.h"

namespace vex::core {

using console::End;

std::string titleBarDirectory(const std::string& directory) {
  // The date and time take the bar's columns from 65 on.
  constexpr std::size_t kRoom = 64;
  if (directory.size() <= kRoom) return directory;
  return "..." + directory.substr(directory.size() - (kRoom - 3));
}

Step showHomeScreen(Shell& shell) {
  console::Console& con = shell.con;
  shell.currentDirectory = con.queryCurrentDirectory();
  shell.commandLine.clear();
  shell.inputText.clear();
  con.clearScreen();

  con.locate(1, 1);
  con.setColor(15, 1);
  con.printText(std::string(80, ' '), End::kJoined);
  con.locate(1, 1);
  con.printText(titleBarDirectory(shell.currentDirectory), End::kJoined);
  con.setColor(15, 0);
  // The title row ends with a line end, so the banner stands on row 2.
  con.printText("");

  const bool analyzer = shell.settings.analyzerSupport == 1;
  shell.promptRow = analyzer ? 14 : 13;
  con.printText(std::string("Quenlar Operating System v. ") + kVersionText);
  con.printText("");
  if (analyzer) {
    con.printText("");
    con.printText("Password Analyzer Active. User: " + shell.settings.analyzerUser);
  }
  con.printText("");
  con.printText("VEXIT             Exit VEX");
  con.printText("VHELP             Some Help");
  con.printText("VSETUP            Setup");
  con.printText("VSS               Start Screensaver");
  con.printText("VCLOCK            Date&Time");
  con.printText("VCALC             Calculator (Still under construction!)");
  con.printText("");
  shell.cursorPos = 1;
  return Step{&runPromptLoop};
}

Step exitShell(Shell& shell) {
  console::Console& con = shell.con;
  con.printText("");
  con.printText("Thanks for choosing Tarnwick!");
  // No batch is left for the launcher; there may be none to remove, which is no error.
  removeHandoffBatch(con.files());
  con.endProgram(0);
}

void waitForAnyKey(Shell& shell) {
  while (shell.con.waitKey().empty()) {
  }
}

}  // namespace vex::core
