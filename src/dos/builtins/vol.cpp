// VOL: shows a drive's volume label and serial number.
#include <cctype>

#include "dos/builtins/extra_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/fs/volume_label.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdVol(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {})) return 1;
  if (!checkWordCount(session, args, 1)) return 1;
  char drive = session.files.currentDrive();
  if (!args.parsed.words.empty()) {
    const std::optional<char> given = system::driveOf(args.parsed.words[0]);
    if (!given || !session.files.mounted(*given)) {
      session.err("Invalid drive specification\r\n");
      return 1;
    }
    drive = *given;
  }
  drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  const std::string letter(1, drive);
  try {
    const auto label = volumeLabel(session.files, drive);
    session.out("\r\n");
    session.out(label ? " Volume in drive " + letter + " is " + *label + "\r\n"
                      : " Volume in drive " + letter + " has no label\r\n");
    session.out(" Volume Serial Number is " + volumeSerialText(session.files, drive) + "\r\n");
  } catch (const DosError&) {
    session.err("Invalid drive specification\r\n");
    return 1;
  }
  return 0;
}

}  // namespace vex::dos::builtins
