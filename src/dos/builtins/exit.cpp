// EXIT: leaves the command interpreter and the batch files it runs.
#include "dos/builtins/commands.h"

namespace vex::dos::builtins {

int cmdExit(DosSession&, const CommandArgs& args) {
  if (args.host != nullptr) args.host->requestExit();
  return 0;
}

}  // namespace vex::dos::builtins
