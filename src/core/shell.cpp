#include "core/shell.h"

#include "core/home_screen.h"

namespace vex::core {

int runSteps(Shell& shell, Step step) {
  try {
    while (step.run != nullptr) step = step.run(shell);
    return 0;
  } catch (const console::ProgramEnd& end) {
    return end.exitCode;
  } catch (const console::RuntimeError& error) {
    shell.con.errorStop(error.what());
    return 255;
  }
}

namespace {

Step startUp(Shell& shell) {
  console::Console& con = shell.con;
  con.seedRandom(con.secondsTimer());
  shell.tables = FixedTables{};
  loadSetupAndPath(con, shell.settings);
  con.setColor(15);
  if (shell.settings.analyzerSupport == 1) loadPassword(con, shell.settings);
  return Step{&showHomeScreen};
}

}  // namespace

int runShell(console::Console& console) {
  Shell shell(console);
  return runSteps(shell, Step{&startUp});
}

}  // namespace vex::core
