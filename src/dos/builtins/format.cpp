// FORMAT: a drive here is a folder on the host, not a disk, so FORMAT checks its command line
// and the drive and then refuses; it never erases or touches a file.
#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

bool formatSwitch(std::string_view s) {
  using system::equalsIgnoreCase;
  for (const char* plain : {"V", "Q", "U", "B", "S", "C", "1", "4", "8"}) {
    if (equalsIgnoreCase(s, plain)) return true;
  }
  const std::size_t colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view head = s.substr(0, colon);
  return equalsIgnoreCase(head, "V") || equalsIgnoreCase(head, "F") ||
         equalsIgnoreCase(head, "T") || equalsIgnoreCase(head, "N");
}

}  // namespace

int cmdFormat(DosSession& session, const CommandArgs& args) {
  for (const std::string& s : args.parsed.switches) {
    if (!formatSwitch(s)) {
      session.err("Invalid switch - /" + s + "\r\n");
      return 1;
    }
  }
  if (args.parsed.words.empty()) {
    session.err("Required parameter missing\r\n");
    return 1;
  }
  if (!checkWordCount(session, args, 1)) return 1;
  const std::optional<char> drive = system::driveOf(args.parsed.words[0]);
  if (!drive || !session.files.mounted(*drive)) {
    session.err("Invalid drive specification\r\n");
    return 1;
  }
  session.out("Drive " + std::string(1, *drive) +
              ": is a folder on this computer and cannot be formatted.\r\n");
  return 1;
}

}  // namespace vex::dos::builtins
