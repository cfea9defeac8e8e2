// SORT: sorts the lines of a file or of the standard input to the standard output, in the
// collating order of DOS's code page 437 (letters without regard to case or accent). Input
// beyond the memory budget is sorted in runs on scratch files and merged.
#include <cctype>
#include <filesystem>

#include "dos/builtins/external_sort.h"
#include "dos/builtins/file_copy.h"
#include "dos/builtins/line_reader.h"
#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/fs/memory_budget.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

struct SortOptions {
  bool reverse = false;
  std::size_t column = 1;  // where the key starts, from 1
};

// "/R" and "/+n"; n is read up to its first non-digit ("/+2.5" is column 2) and must be 1 or
// more. Returns the offending switch text when one is not understood.
std::optional<std::string> parseSwitches(const Arguments& parsed, SortOptions& options) {
  for (const std::string& s : parsed.switches) {
    if (system::equalsIgnoreCase(s, "R")) {
      options.reverse = true;
      continue;
    }
    std::size_t column = 0;
    std::size_t digits = 0;
    if (!s.empty() && s[0] == '+') {
      while (digits + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[digits + 1])) &&
             column < 100000) {
        column = column * 10 + static_cast<std::size_t>(s[digits + 1] - '0');
        ++digits;
      }
    }
    if (digits == 0 || column == 0) return s;
    options.column = column;
  }
  return std::nullopt;
}

// Where SORT's scratch runs go: unnamed files in the host's temporary folder, never inside a
// drive, whose folders another user may swap; being unnamed, they vanish with the process.
std::filesystem::path scratchFolder(DosSession&) { return {}; }

// Sorted lines to the standard output, in pieces of a bounded size.
class SortedOutput {
 public:
  explicit SortedOutput(DosSession& session) : session_(session) { buffer_.reserve(kBytes); }
  void line(std::string_view text) {
    if (buffer_.size() + text.size() + 2 > kBytes) flush();
    if (text.size() + 2 > kBytes) {
      session_.out(text);
      session_.out("\r\n");
      return;
    }
    buffer_ += text;
    buffer_ += "\r\n";
  }
  void flush() {
    if (!buffer_.empty()) session_.out(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBytes = 256 * 1024;
  DosSession& session_;
  std::string buffer_;
};

}  // namespace

int cmdSort(DosSession& session, const CommandArgs& args) {
  SortOptions options;
  if (const auto bad = parseSwitches(args.parsed, options)) {
    session.err("Invalid switch - /" + *bad + "\r\n");
    return 1;
  }
  if (!checkWordCount(session, args, 1)) return 1;

  const bool fromFile =
      !args.parsed.words.empty() && deviceOf(args.parsed.words[0]) != Device::kCon;
  FileDescriptor input;
  if (fromFile) {
    const std::string& name = args.parsed.words[0];
    if (deviceOf(name) != Device::kNone) return 0;  // NUL and PRN read as empty
    try {
      if (unusableName(name) || hasWildcards(name)) throw DosError(DosErrc::kFileNotFound);
      input = session.files.openForReading(name);
    } catch (const DosError& e) {
      session.err(e.code() == DosErrc::kInvalidDrive   ? "Invalid drive specification\r\n"
                  : e.code() == DosErrc::kAccessDenied ? "Access denied\r\n"
                                                       : "File not found\r\n");
      return 1;
    }
  }

  ExternalSort sorter({options.reverse, options.column}, sortBudget(), scratchFolder(session));
  try {
    if (fromFile) {
      LineReader reader(input.get(), LineReader::Format::kDosText, kMaxHeldLine, 1 << 20);
      while (const auto line = reader.next()) {
        session.checkBreak();
        sorter.add(*line);
      }
    } else {
      while (const std::optional<std::string> line = session.readLine()) {
        session.checkBreak();
        // Ctrl-Z ends the input; what stands before it on its line still counts.
        const std::size_t eof = line->find('\x1a');
        if (eof == 0) break;
        sorter.add(std::string_view(*line).substr(0, eof));
        if (eof != std::string::npos) break;
      }
    }
    SortedOutput output(session);
    sorter.finish([&output](std::string_view line) { output.line(line); });
    output.flush();
  } catch (const LineTooLong&) {
    session.err("Insufficient memory\r\n");
    return 1;
  } catch (const DosError& e) {
    session.err(std::string(e.what()) + "\r\n");
    return 1;
  }
  return 0;
}

}  // namespace vex::dos::builtins
