// The items and lines of a file opened for input, read a line at a time as they are asked
// for, so that opening a file costs what is read from it and not its size.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/text_forms.h"
#include "dos/builtins/file_copy.h"
#include "dos/builtins/line_reader.h"

namespace vex::console {

class FileItems {
 public:
  // The longest line a file may hold: what a text of the console can hold.
  static constexpr std::size_t kMaxLine = 32767;

  // Takes the open descriptor. Reads throw RuntimeError("Input past end of file") for a line
  // longer than kMaxLine, as for a file that does not hold what it should.
  explicit FileItems(dos::builtins::FileDescriptor fd);

  bool atEnd() const;
  std::optional<std::string> nextText();
  std::optional<float> nextNumber();
  std::optional<std::string> nextLine();

 private:
  // Makes the current line one that has something left, where the file has one.
  bool load() const;

  dos::builtins::FileDescriptor fd_;
  mutable dos::builtins::LineReader lines_;
  mutable ItemReader current_{std::string()};
};

}  // namespace vex::console
