// LABEL: shows a drive's volume label and serial number and sets, changes or deletes the
// label, from the command line ("LABEL A:DATA") or from the answer to its question.
#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"
#include "dos/fs/volume_label.h"

namespace vex::dos::builtins {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A label as typed: blanks around it dropped, longer than 11 characters cut to 11.
std::string labelText(std::string_view typed) {
  std::string_view label = trimmed(typed);
  label = trimmed(label.substr(0, kMaxVolumeLabelLength));
  return std::string(label);
}

constexpr std::string_view kInvalidLabel = "Invalid characters in volume label\r\n";

}  // namespace

int cmdLabel(DosSession& session, const CommandArgs& args) {
  // The label keeps its blanks, so the raw text is read rather than the words.
  std::string_view rest = trimmed(args.raw);
  char drive = session.files.currentDrive();
  if (rest.size() >= 2 && rest[1] == ':') {
    const std::optional<char> given = system::driveOf(rest.substr(0, 2));
    if (!given) {
      session.err("Invalid drive specification\r\n");
      return 1;
    }
    drive = *given;
    rest = trimmed(rest.substr(2));
  }
  if (!session.files.mounted(drive)) {
    session.err("Invalid drive specification\r\n");
    return 1;
  }
  const std::string letter(1, drive);

  try {
    if (!rest.empty()) {
      const std::string label = labelText(rest);
      if (!validVolumeLabel(label)) {
        session.err(kInvalidLabel);
        return 1;
      }
      setVolumeLabel(session.files, drive, label);
      return 0;
    }

    const std::optional<std::string> current = volumeLabel(session.files, drive);
    session.out(current ? " Volume in drive " + letter + " is " + *current + "\r\n"
                        : " Volume in drive " + letter + " has no label\r\n");
    session.out(" Volume Serial Number is " + volumeSerialText(session.files, drive) + "\r\n");
    std::string label;
    for (;;) {
      session.out("Volume label (11 characters, ENTER for none)? ");
      const std::optional<std::string> answer = session.readLine();
      if (answer && !session.inputIsConsole()) session.out(*answer + "\r\n");
      label = answer ? labelText(*answer) : std::string();
      if (validVolumeLabel(label)) break;
      session.out(kInvalidLabel);
    }
    if (label.empty()) {
      if (!current) return 0;
      if (!system::askYesNo(session, "\r\nDelete current volume label (Y/N)? ")) return 0;
    }
    setVolumeLabel(session.files, drive, label);
    return 0;
  } catch (const DosError& e) {
    session.err(
        std::string(e.code() == DosErrc::kInvalidDrive ? "Invalid drive specification" : e.what()) +
        "\r\n");
    return 1;
  }
}

}  // namespace vex::dos::builtins
