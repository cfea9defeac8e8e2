// VER: shows the DOS version after an empty line.
#include "dos/builtins/commands.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdVer(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {})) return 1;
  session.out("\r\n" + std::string(kDosVersionText) + "\r\n");
  return 0;
}

}  // namespace vex::dos::builtins
