// FC's line comparison, streamed: each file is read once through a bounded buffer, a line is
// held as its place in the file and a hash of what it is compared by, and only the lines that
// a resynchronisation may look at are kept, so memory does not grow with the files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vex::dos {
struct DosSession;
}

namespace vex::dos::builtins {

struct FcOptions {
  bool ignoreCase = false;        // /C
  bool lineNumbers = false;       // /N
  bool abbreviate = false;        // /A
  bool compressBlanks = false;    // /W
  bool keepTabs = false;          // /T
  bool text = false;              // /L
  bool binary = false;            // /B
  std::size_t bufferLines = 100;  // /LBn: how far a resynchronisation may look
  std::size_t resyncLines = 2;    // /nnnn: matching lines that end a difference
};

// FC's report to the standard output, written in pieces of a bounded size.
class FcReport {
 public:
  explicit FcReport(DosSession& session) : session_(session) {}
  FcReport(const FcReport&) = delete;
  FcReport& operator=(const FcReport&) = delete;
  void add(std::string_view text);
  void flush();
  // The user's Ctrl-C ends the comparison (throws CtrlBreak).
  void checkBreak();

 private:
  DosSession& session_;
  std::string buffer_;
};

// Compares two open files as DOS text and reports the differences in FC's blocks. 0 without
// differences, 1 with (also when they are too different to resynchronise). Throws DosError
// when a file cannot be read.
int compareTextFiles(int fdA, const std::string& nameA, int fdB, const std::string& nameB,
                     const FcOptions& options, FcReport& report);

}  // namespace vex::dos::builtins
