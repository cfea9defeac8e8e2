// CLS: clears the screen.
#include "dos/builtins/commands.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdCls(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {})) return 1;
  // Redirected, there is no screen to clear.
  if (session.outputIsConsole()) session.screen.clear();
  return 0;
}

}  // namespace vex::dos::builtins
