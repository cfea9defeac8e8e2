// GOTO: the batch file goes on after a label.
#include "dos/builtins/commands.h"

namespace vex::dos::builtins {

int cmdGoto(DosSession&, const CommandArgs& args) {
  if (args.host != nullptr) args.host->gotoLabel(args.raw);
  return 0;
}

}  // namespace vex::dos::builtins
