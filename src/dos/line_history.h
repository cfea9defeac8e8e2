// The lines typed at the DOS prompt, for Up/Down and F7, kept across runs in a text file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::dos {

class LineHistory {
 public:
  static constexpr std::size_t kMaxLines = 500;
  // A file bigger than this is not one that we wrote.
  static constexpr std::uintmax_t kMaxFileBytes = 256 * 1024;

  // Adds a line unless it is blank or the same as the newest; the oldest goes beyond the limit.
  void add(std::string_view line);
  const std::vector<std::string>& lines() const { return lines_; }

  // Takes the lines of a history file (a missing file is an empty history). A file that is
  // too big, holds binary bytes, over-long lines or cannot be read is ignored whole: the
  // result says why ("too big").
  std::optional<std::string> load(const std::filesystem::path& file, std::size_t maxLineLength);
  // Writes the lines to a temporary file beside it, then renames it into place.
  bool save(const std::filesystem::path& file) const;

 private:
  std::vector<std::string> lines_;
};

// $XDG_STATE_HOME/vex/history, else ~/.local/state/vex/history; empty without either.
std::filesystem::path defaultHistoryFile();

}  // namespace vex::dos
