#include "dos/line_history.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vex::dos {

namespace {

bool blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Bytes that typed lines hold: printable ones, tab and ^Z.
bool textByte(unsigned char b) { return b >= 0x20 || b == '\t' || b == 0x1A; }

}  // namespace

void LineHistory::add(std::string_view line) {
  if (blank(line)) return;
  if (!lines_.empty() && lines_.back() == line) return;
  lines_.emplace_back(line);
  if (lines_.size() > kMaxLines) lines_.erase(lines_.begin());
}

std::optional<std::string> LineHistory::load(const std::filesystem::path& file,
                                             std::size_t maxLineLength) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  const std::string why;
  if (!std::filesystem::is_regular_file(file, ec)) return why + "not a file";
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return why + "cannot be read";
  if (size > kMaxFileBytes) return why + "too big";
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf()) || in.bad()) {
    if (size == 0) return std::nullopt;
    return why + "cannot be read";
  }
  std::vector<std::string> read;
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maxLineLength) return why + "not a history file";
    if (!std::all_of(line.begin(), line.end(),
                     [](char c) { return textByte(static_cast<unsigned char>(c)); })) {
      return why + "not a history file";
    }
    read.push_back(std::move(line));
  }
  lines_.clear();
  for (const std::string& line : read) add(line);
  return std::nullopt;
}

bool LineHistory::save(const std::filesystem::path& file) const {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const std::filesystem::path temporary =
      file.string() + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    // What was typed may be private: the file is the user's alone, as shells keep theirs.
    std::filesystem::permissions(
        temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    for (const std::string& line : lines_) out << line << '\n';
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  std::filesystem::rename(temporary, file, ec);
  if (!ec) return true;
  std::filesystem::remove(temporary, ec);
  return false;
}

std::filesystem::path defaultHistoryFile() {
  std::filesystem::path base;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state != '\0') {
    base = state;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  return base / "vex" / "history";
}

}  // namespace vex::dos
