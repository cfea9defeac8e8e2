#include "commands/version_report.h"

#include <string>

#include "commands/wrapper_chain.h"
#include "core/dispatcher.h"
#include "core/home_screen.h"
#include "dos/session.h"

namespace vex::commands {

core::Step showVersionReport(core::Shell& shell) {
  console::Console& con = shell.con;
  const std::string command = std::string("VER>") + kVersionReportFile;
  if (core::lineRefused(shell, command)) return core::Step{&core::refuseCommand};
  {
    const dos::FileSystem::Unrestricted own(con.files());  // the shell's scratch file
    con.runCommand(command);
  }
  std::string dosVersion;
  try {
    con.openForInput(kVersionReportFile);
    con.readLine();  // DOS's report begins with an empty line
    dosVersion = con.readLine();
    con.closeAll();
  } catch (const console::RuntimeError& error) {
    return reportFailure(shell, error.what());
  }
  con.printText(std::string("VEX Version ") + core::kVersionText);
  con.printText("DOS version info:");
  con.printText(dosVersion);
  core::waitForAnyKey(shell);
  return homeScreen();
}

}  // namespace vex::commands
