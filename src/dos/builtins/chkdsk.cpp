// CHKDSK: checks the disk under a drive and reports in DOS's words; with /F it mends what
// it found, lost chains becoming FILEnnnn.CHK files in the root. A folder drive is no disk.
#include <cctype>

#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdChkdsk(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {"F"})) return 1;
  if (!checkWordCount(session, args, 1)) return 1;
  char letter = session.files.currentDrive();
  if (!args.parsed.words.empty()) {
    const std::optional<char> given = system::driveOf(args.parsed.words[0]);
    if (!given || !session.files.mounted(*given)) {
      session.err("Invalid drive specification\r\n");
      return 1;
    }
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*given)));
  }
  try {
    const DiskCheck how =
        args.parsed.hasSwitch("F") ? DiskCheck::kMendKeepingLost : DiskCheck::kReport;
    const std::optional<std::string> report = session.files.checkDisk(letter, how);
    if (!report) {
      session.err("Cannot CHKDSK a folder drive\r\n");
      return 1;
    }
    session.out(*report);
    return 0;
  } catch (const DosError& e) {
    session.err(std::string(e.what()) + "\r\n");
    return 1;
  }
}

}  // namespace vex::dos::builtins
