#include "core/dispatcher.h"

#include "accessories/calculator.h"
#include "accessories/clock_screen.h"
#include "accessories/help_screen.h"
#include "accessories/screensaver.h"
#include "commands/wrapper_chain.h"
#include "core/home_screen.h"
#include "core/security_filter.h"
#include "setup/setup_menu.h"

namespace vex::core {

namespace {

struct OwnCommand {
  const char* name;
  StepFn target;
};

const OwnCommand kOwnCommands[] = {
    {"VEXIT", &exitShell},
    {"VHELP", &accessories::showHelp},
    {"VSETUP", &setup::openSetupMenu},
    {"VSS", &accessories::startScreensaver},
    {"VCLOCK", &accessories::showClock},
    {"VCALC", &accessories::runCalculator},
};

}  // namespace

bool lineRefused(const Shell& shell, const std::string& line) {
  FilterContext context;
  context.floppy1Name = shell.settings.floppyName[1];
  const dos::FileSystem& files = shell.con.files();
  context.isFolder = [&files](std::string_view name) { return files.isFolder(name); };
  return isRefused(shell.settings.securityLevel, line, context);
}

Step dispatchCommand(Shell& shell) {
  const std::string upper = console::toUpper(shell.commandLine);
  for (const OwnCommand& own : kOwnCommands) {
    if (upper == own.name) return Step{own.target};
  }
  shell.commandLine = upper;
  if (lineRefused(shell, shell.commandLine)) return Step{&refuseCommand};
  return commands::runWrapperChain(shell);
}

Step refuseCommand(Shell& shell) {
  shell.con.printText("Security Restrictions: This command not allowed!");
  do {
    shell.lastKey = shell.con.waitKey();
  } while (shell.lastKey.empty());
  return Step{&showHomeScreen};
}

}  // namespace vex::core
