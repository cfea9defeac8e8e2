// RD / RMDIR: removes an empty directory.
#include "dos/builtins/commands.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdRmdir(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {})) return 1;
  if (args.parsed.words.empty()) {
    session.err("Required parameter missing\r\n");
    return 1;
  }
  if (!checkWordCount(session, args, 1)) return 1;
  try {
    if (unusableName(args.parsed.words[0])) throw DosError(DosErrc::kPathNotFound);
    session.files.removeDirectory(args.parsed.words[0]);
    return 0;
  } catch (const DosError& e) {
    switch (e.code()) {
      case DosErrc::kInvalidDrive:
        session.err("Invalid drive specification\r\n");
        break;
      case DosErrc::kCurrentDirectory:
        session.err(std::string(dosMessage(DosErrc::kCurrentDirectory)) + "\r\n");
        break;
      default:
        session.err("Invalid path, not directory,\r\nor directory not empty\r\n");
        break;
    }
    return 1;
  }
}

}  // namespace vex::dos::builtins
