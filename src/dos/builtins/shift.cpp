// SHIFT: moves the batch parameters down by one (%1 becomes %0).
#include "dos/builtins/commands.h"

namespace vex::dos::builtins {

int cmdShift(DosSession&, const CommandArgs& args) {
  if (args.host != nullptr) args.host->shiftParameters();
  return 0;
}

}  // namespace vex::dos::builtins
