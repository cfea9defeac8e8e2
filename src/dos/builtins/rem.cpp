// REM: a remark; does nothing.
#include "dos/builtins/commands.h"

namespace vex::dos::builtins {

int cmdRem(DosSession&, const CommandArgs&) { return 0; }

}  // namespace vex::dos::builtins
