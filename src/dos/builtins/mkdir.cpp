// MD / MKDIR: creates a directory.
#include "dos/builtins/commands.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdMkdir(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {})) return 1;
  if (args.parsed.words.empty()) {
    session.err("Required parameter missing\r\n");
    return 1;
  }
  if (!checkWordCount(session, args, 1)) return 1;
  try {
    if (unusableName(args.parsed.words[0])) throw DosError(DosErrc::kBadFileName);
    session.files.makeDirectory(args.parsed.words[0]);
    return 0;
  } catch (const DosError& e) {
    session.err(e.code() == DosErrc::kInvalidDrive ? "Invalid drive specification\r\n"
                                                   : "Unable to create directory\r\n");
    return 1;
  }
}

}  // namespace vex::dos::builtins
