// Lines read from a host file descriptor through a buffer of bounded size, so that a file of
// any length is read with the memory of its longest line.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vex::dos::builtins {

// A line longer than the reader may hold.
struct LineTooLong : std::runtime_error {
  LineTooLong() : std::runtime_error("line too long") {}
};

class LineReader {
 public:
  enum class Format {
    // DOS text: split at LF, a CR at the end of a line dropped, a Ctrl-Z ends the text, a
    // last line without its LF counts.
    kDosText,
    // Split at LF only, bytes kept as they are (our own scratch files).
    kRaw,
  };
  // The descriptor stays owned by the caller. maxLine bounds one line; chunk is how much is
  // read at a time.
  LineReader(int fd, Format format, std::size_t maxLine, std::size_t chunk = 256 * 1024);

  // The next line without its line end, valid until the next call; nullopt at the end.
  // Throws LineTooLong, or DosError when the host read fails.
  std::optional<std::string_view> next();
  // Whether the line next() gave last ended with a LF (the last line of a file may not).
  bool lastHadLineEnd() const { return lastHadLineEnd_; }

 private:
  bool fill();  // false at the end of the file

  int fd_;
  Format format_;
  std::size_t maxLine_;
  std::size_t chunk_;
  std::string buffer_;
  std::size_t begin_ = 0;  // first byte not yet returned
  std::size_t end_ = 0;    // end of the bytes read
  bool eof_ = false;
  bool lastHadLineEnd_ = false;
};

}  // namespace vex::dos::builtins
