#include "launcher_chain.h"

#include <string>

#include "first_boot.h"

namespace vex::app {

namespace {

struct ShellEnd {
  int exitCode = 0;
  bool handedOff = false;
};
ShellEnd lastShellEnd;

int runLauncher(dos::DosSession& session, const dos::builtins::CommandArgs& args) {
  if (args.host == nullptr) return session.errorlevel;
  // CALL so that the prompt comes back when the chain ends; arguments go to the launcher.
  std::string line = std::string(kLauncher);
  if (!args.raw.empty()) line += " " + args.raw;
  args.host->callLine(line);
  if (!args.host->inBatch()) showReturnHint(session);
  return session.errorlevel;
}

}  // namespace

void registerVexCommand(dos::DosSession& session) {
  session.commands.add(dos::builtins::CommandRow{
      .name = "VEX",
      .handler = &runLauncher,
      .flags = dos::builtins::flags::kNone,
      .help = "Starts the VEX shell again.\r\n\r\nVEX\r\n",
      .ops = dos::ops::kNone,  // the launcher's own lines are checked as they run
  });
}

void noteShellEnd(int exitCode, bool handedOff) { lastShellEnd = {exitCode, handedOff}; }

void showReturnHint(dos::DosSession& session) {
  if (!lastShellEnd.handedOff) session.errorlevel = lastShellEnd.exitCode;
  machine::Screen& screen = session.screen;
  if (screen.cursorPastEnd() || screen.cursorColumn() != 1) screen.writeConsole("\r\n");
  screen.writeConsole(std::string(kReturnHint) + "\r\n");
}

}  // namespace vex::app
