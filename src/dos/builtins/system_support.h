// Small pieces that the system commands share: number and column forms, a pager for /P,
// the Y/N question, whole-file reads and DOS text lines, drive arguments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::dos {
struct DosSession;
}

namespace vex::dos::builtins::system {

// 1234567 gives "1,234,567".
std::string withCommas(std::uintmax_t n);
// Right-aligned (padLeft) or left-aligned (padRight) in width columns; longer text is kept whole.
std::string padLeft(std::string_view text, std::size_t width);
std::string padRight(std::string_view text, std::size_t width);
std::string upperAscii(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Output that stops after each screenful with "Press any key to continue . . ." when asked
// to and the output is the console (a file would get the prompt and the user no screen).
class Pager {
 public:
  Pager(DosSession& session, bool pause);
  // Text with CRLF line ends; pauses before a line that would scroll a full page away.
  void write(std::string_view text);

 private:
  void pauseForKey();
  DosSession& session_;
  bool pause_;
  int lines_ = 0;
  bool atLineStart_ = true;
};

// Shows the question and takes Y or N (either case) from the standard input: a key from the
// console (echoed, then a line end; Ctrl-C breaks), else the first character of a line.
// The end of redirected input answers N.
bool askYesNo(DosSession& session, std::string_view question);

// The bytes of a host file; DosError(kAccessDenied) when it cannot be read.
std::string readHostFile(const std::filesystem::path& host);
// The bytes of a file the file layer opened, from its start.
std::string readOpenFile(int fd);
// A name an open descriptor can be reached by, for code that takes a path (the file is the
// one already opened, whatever changes in the drive meanwhile).
std::filesystem::path openFilePath(int fd);

// DOS text lines: split at LF, a CR at the end of a line dropped; a Ctrl-Z ends the text; a last
// line without its LF counts. The views point into text.
std::vector<std::string_view> splitLines(std::string_view text);

// "A:" (either case) gives 'A'; anything else nullopt.
std::optional<char> driveOf(std::string_view word);

// SYS and FORMAT /S: COMMAND.COM's bytes from a folder ("C:" or "C:\DOS"), or from the
// current drive's root and then C:'s when none is named; nullopt where it is not found.
std::optional<std::vector<std::uint8_t>> systemShell(DosSession& session,
                                                     std::optional<std::string> folder);

}  // namespace vex::dos::builtins::system
