// MOUNT: disk images as drives while the shell runs. "MOUNT" lists the drives, "MOUNT L:
// [path]name" mounts the image file at that DOS name, "MOUNT L: /U" unmounts an image drive.
// The image is named as any file is, on a drive already mounted, so no host path typed here
// ever reaches the host.
#include <cctype>

#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

void listDrives(DosSession& session) {
  for (const char letter : session.files.drives()) {
    session.out(std::string(1, letter) + ": " +
                (session.files.isImage(letter) ? "image " : "folder ") +
                session.files.hostRoot(letter).string() + "\r\n");
  }
}

}  // namespace

int cmdMount(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {"U"})) return 1;
  if (!checkWordCount(session, args, 2)) return 1;
  const auto& words = args.parsed.words;
  const bool unmount = !args.parsed.switches.empty();
  if (words.empty()) {
    if (unmount) {
      session.err("Required parameter missing\r\n");
      return 1;
    }
    listDrives(session);
    return 0;
  }
  const std::optional<char> given = system::driveOf(words[0]);
  if (!given || words[0].size() != 2) {
    session.err("Invalid drive specification\r\n");
    return 1;
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*given)));
  try {
    if (unmount) {
      if (words.size() > 1) {
        session.err("Too many parameters - " + words[1] + "\r\n");
        return 1;
      }
      if (!session.files.mounted(letter)) {
        session.err("Invalid drive specification\r\n");
        return 1;
      }
      session.files.unmount(letter);
      session.out("Drive " + std::string(1, letter) + ": unmounted\r\n");
      return 0;
    }
    if (words.size() < 2) {
      session.err("Required parameter missing\r\n");
      return 1;
    }
    session.files.mountImage(letter, session.files.absolute(words[1]));
    session.out("Drive " + std::string(1, letter) + ": is " +
                session.files.hostRoot(letter).string() + "\r\n");
    return 0;
  } catch (const DosError& e) {
    session.err(
        std::string(e.code() == DosErrc::kInvalidDrive ? "Invalid drive specification" : e.what()) +
        "\r\n");
    return 1;
  }
}

}  // namespace vex::dos::builtins
