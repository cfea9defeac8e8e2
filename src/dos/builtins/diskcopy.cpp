// DISKCOPY: a drive here is a folder on the host, not a disk, so there is no disk to copy;
// DISKCOPY checks its drives and refuses, touching nothing.
#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdDiskcopy(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {"1", "V", "M"})) return 1;
  if (!checkWordCount(session, args, 2)) return 1;
  std::vector<char> drives;
  for (const std::string& word : args.parsed.words) {
    const std::optional<char> drive = system::driveOf(word);
    if (!drive || !session.files.mounted(*drive)) {
      session.err("Invalid drive specification\r\n");
      return 1;
    }
    drives.push_back(*drive);
  }
  const char source = drives.empty() ? session.files.currentDrive() : drives.front();
  session.out("Drive " + std::string(1, source) +
              ": is a folder on this computer and cannot be copied as a disk.\r\n");
  return 1;
}

}  // namespace vex::dos::builtins
