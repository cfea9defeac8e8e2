// PAUSE: waits for a key.
#include "dos/builtins/commands.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdPause(DosSession& session, const CommandArgs&) {
  session.out("Press any key to continue . . .");
  const std::string key = session.waitKey();
  if (key.size() == 1 && key[0] == machine::keys::kCtrlC) {
    session.out("^C\r\n");
    throw CtrlBreak();
  }
  session.out("\r\n");
  return 0;
}

}  // namespace vex::dos::builtins
