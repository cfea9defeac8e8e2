#include "dos/editor/search.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vex::dos::editor {

namespace {

char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool sameAt(std::string_view line, std::size_t at, std::string_view text, bool matchCase) {
  if (matchCase) return line.compare(at, text.size(), text) == 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (fold(line[at + i]) != fold(text[i])) return false;
  }
  return true;
}

// The first match in line at or after col and before limit.
std::optional<std::size_t> findInLine(std::string_view line, std::size_t col, std::size_t limit,
                                      const FindOptions& o) {
  const std::size_t n = o.text.size();
  if (line.size() < n) return std::nullopt;
  const std::size_t last = std::min(limit, line.size() - n + 1);
  for (std::size_t at = col; at < last; ++at) {
    if (!o.matchCase && fold(line[at]) != fold(o.text[0])) continue;
    if (o.matchCase) {
      const std::size_t hit = line.find(o.text, at);
      if (hit == std::string_view::npos || hit >= last) return std::nullopt;
      at = hit;
    }
    if (!sameAt(line, at, o.text, o.matchCase)) continue;
    if (o.wholeWord) {
      const bool startOk = at == 0 || !isWordByte(line[at - 1]);
      const bool endOk = at + n == line.size() || !isWordByte(line[at + n]);
      if (!startOk || !endOk) continue;
    }
    return at;
  }
  return std::nullopt;
}

}  // namespace

bool isWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::optional<Position> findNext(const Document& doc, const FindOptions& options, Position from) {
  if (options.text.empty() || options.text.find('\n') != std::string::npos) return std::nullopt;
  from = doc.clamp(from);
  const std::size_t lines = doc.lineCount();
  for (std::size_t k = 0; k <= lines; ++k) {
    const std::size_t i = (from.line + k) % lines;
    const std::size_t col = k == 0 ? from.col : 0;
    // The lap's last step looks at the start of the first line again, up to where it began.
    const std::size_t limit = k == lines ? from.col : std::string::npos;
    if (auto at = findInLine(doc.line(i), col, limit, options)) return Position{i, *at};
  }
  return std::nullopt;
}

}  // namespace vex::dos::editor
