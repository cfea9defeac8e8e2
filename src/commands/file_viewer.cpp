#include "commands/file_viewer.h"

#include "commands/wrapper_chain.h"
#include "core/home_screen.h"

namespace vex::commands {

core::Step showFileViewer(core::Shell& shell) {
  console::Console& con = shell.con;
  try {
    // Opened before the screen is cleared, so a failure stands below the prompt it answers.
    con.openForInput(shell.viewerFile);
    con.clearScreen();
    int shown = 0;
    while (!con.atEndOfFile()) {
      con.printText(con.readLine());
      if (++shown == kViewerPageLines) {
        con.printText("Press any key for next page.", console::End::kJoined);
        core::waitForAnyKey(shell);
        shown = 0;
        con.clearScreen();
      }
    }
  } catch (const console::RuntimeError& error) {
    return reportFailure(shell, error.what());
  }
  core::waitForAnyKey(shell);
  con.closeAll();
  return homeScreen();
}

}  // namespace vex::commands
