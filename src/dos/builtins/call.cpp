// CALL: runs a batch file and comes back to the caller when it ends.
#include "dos/builtins/commands.h"

namespace vex::dos::builtins {

int cmdCall(DosSession&, const CommandArgs& args) {
  std::string_view line = args.raw;
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty() || args.host == nullptr) return 0;
  return args.host->callLine(line);
}

}  // namespace vex::dos::builtins
