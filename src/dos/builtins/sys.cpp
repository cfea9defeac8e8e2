// SYS: a drive here is a folder on the host and this DOS boots from no disk, so there are
// no system files to transfer; SYS checks its drives and copies nothing.
#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdSys(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {})) return 1;
  const auto& words = args.parsed.words;
  if (words.empty()) {
    session.err("Required parameter missing\r\n");
    return 1;
  }
  if (!checkWordCount(session, args, 2)) return 1;
  if (words.size() == 2) {
    // The source may be a drive or a folder: SYS [drive1:][path] drive2:
    try {
      if (unusableName(words[0])) throw DosError(DosErrc::kPathNotFound);
      session.files.absolute(words[0]);
    } catch (const DosError& e) {
      session.err(e.code() == DosErrc::kInvalidDrive ? "Invalid drive specification\r\n"
                                                     : "Invalid path\r\n");
      return 1;
    }
  }
  const std::optional<char> target = system::driveOf(words.back());
  if (!target || !session.files.mounted(*target)) {
    session.err("Invalid drive specification\r\n");
    return 1;
  }
  session.out("SYS: drive " + std::string(1, *target) +
              ": is a folder on this computer; no system files to transfer.\r\n");
  return 1;
}

}  // namespace vex::dos::builtins
