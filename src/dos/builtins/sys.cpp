// SYS: puts the system files on an image drive (IO.SYS and MSDOS.SYS, then the command
// interpreter taken from the source). A folder drive is no disk: SYS checks its drives and
// copies nothing there.
#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace system {

std::optional<std::vector<std::uint8_t>> systemShell(DosSession& session,
                                                     std::optional<std::string> folder) {
  std::vector<std::string> places;
  if (folder) {
    places.push_back(*folder);
  } else {
    places.push_back(std::string(1, session.files.currentDrive()) + ":\\");
    if (session.files.mounted('C')) places.push_back("C:\\");
  }
  for (std::string place : places) {
    if (place.back() != '\\' && place.back() != ':') place += '\\';
    try {
      UniqueFd fd = session.files.openForReading(place + "COMMAND.COM");
      const std::string bytes = readOpenFile(fd.get());
      return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    } catch (const DosError&) {
    }
  }
  return std::nullopt;
}

}  // namespace system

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
  if (!session.files.isImage(*target)) {
    session.out("SYS: drive " + std::string(1, *target) +
                ": is a folder on this computer; no system files to transfer.\r\n");
    return 1;
  }
  const std::optional<std::vector<std::uint8_t>> shell = system::systemShell(
      session, words.size() == 2 ? std::optional<std::string>(words[0]) : std::nullopt);
  if (!shell) {
    session.err("Could not copy COMMAND.COM onto target disk\r\n");
    return 1;
  }
  try {
    session.files.transferSystem(*target, *shell);
  } catch (const DosError& e) {
    session.err(std::string(e.what()) + "\r\n");
    return 1;
  }
  session.out("System transferred\r\n");
  return 0;
}

}  // namespace vex::dos::builtins
