#include "dos/editor/document.h"

#include <algorithm>
#include <vector>

namespace vex::dos::editor {

Document::Document() { lines_.insert(0, Line{}); }

Document Document::fromBytes(std::string_view bytes) {
  Document doc;
  doc.lines_.clear();
  if (!bytes.empty() && bytes.back() == '\x1A') {
    doc.ctrlZ_ = true;
    bytes.remove_suffix(1);
  }
  doc.bytes_ = bytes.size() + (doc.ctrlZ_ ? 1 : 0);
  std::vector<Line> lines;
  bool sawEnd = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = bytes.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(Line{std::string(bytes.substr(start)), LineEnd::kNone});
      break;
    }
    const bool cr = lf > start && bytes[lf - 1] == '\r';
    const LineEnd end = cr ? LineEnd::kCrLf : LineEnd::kLf;
    if (!sawEnd) {
      doc.newLineEnd_ = end;
      sawEnd = true;
    }
    lines.push_back(Line{std::string(bytes.substr(start, lf - start - (cr ? 1 : 0))), end});
    start = lf + 1;
  }
  doc.lines_.insert(0, std::move(lines));
  return doc;
}

std::string Document::toBytes() const {
  std::string out;
  out.reserve(bytes_);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    if (lines_[i].end == LineEnd::kCrLf) out += "\r\n";
    if (lines_[i].end == LineEnd::kLf) out += '\n';
  }
  if (ctrlZ_) out += '\x1A';
  return out;
}

Position Document::clamp(Position p) const {
  p.line = std::min(p.line, lineCount() - 1);
  p.col = std::min(p.col, line(p.line).size());
  return p;
}

Position Document::insert(Position at, std::string_view text) {
  at = clamp(at);
  if (text.empty()) return at;
  modified_ = true;
  const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  bytes_ += text.size() - breaks + breaks * endBytes(newLineEnd_);
  Line& first = lines_[at.line];
  if (breaks == 0) {
    first.text.insert(at.col, text);
    return {at.line, at.col + text.size()};
  }
  // The line splits: its head ends the first new line, its tail follows the last.
  std::string tail = first.text.substr(at.col);
  const LineEnd tailEnd = first.end;
  std::size_t lf = text.find('\n');
  first.text.resize(at.col);
  first.text.append(text.substr(0, lf));
  first.end = newLineEnd_;
  std::vector<Line> added;
  added.reserve(breaks);
  for (std::size_t start = lf + 1;;) {
    const std::size_t next = text.find('\n', start);
    if (next == std::string_view::npos) {
      added.push_back(Line{std::string(text.substr(start)), tailEnd});
      break;
    }
    added.push_back(Line{std::string(text.substr(start, next - start)), newLineEnd_});
    start = next + 1;
  }
  const Position after{at.line + breaks, added.back().text.size()};
  added.back().text += tail;
  lines_.insert(at.line + 1, std::move(added));
  return after;
}

void Document::erase(Position from, Position to) {
  from = clamp(from);
  to = clamp(to);
  if (to < from) std::swap(from, to);
  if (from == to) return;
  modified_ = true;
  Line& first = lines_[from.line];
  if (from.line == to.line) {
    first.text.erase(from.col, to.col - from.col);
    bytes_ -= to.col - from.col;
    return;
  }
  std::size_t removed = first.text.size() - from.col + endBytes(first.end);
  for (std::size_t i = from.line + 1; i < to.line; ++i) {
    removed += lines_[i].text.size() + endBytes(lines_[i].end);
  }
  const Line& last = lines_[to.line];
  removed += to.col;
  first.text.resize(from.col);
  first.text.append(last.text, to.col);
  first.end = last.end;
  bytes_ -= removed;
  lines_.erase(from.line + 1, to.line - from.line);
}

std::string Document::text(Position from, Position to) const {
  from = clamp(from);
  to = clamp(to);
  if (to < from) std::swap(from, to);
  if (from.line == to.line) return line(from.line).substr(from.col, to.col - from.col);
  std::string out = line(from.line).substr(from.col);
  for (std::size_t i = from.line + 1; i < to.line; ++i) {
    out += '\n';
    out += line(i);
  }
  out += '\n';
  out.append(line(to.line), 0, to.col);
  return out;
}

void Document::overwrite(Position at, char c) {
  at = clamp(at);
  Line& l = lines_[at.line];
  if (at.col == l.text.size()) {
    insert(at, std::string_view(&c, 1));
    return;
  }
  modified_ = true;
  l.text[at.col] = c;
}

}  // namespace vex::dos::editor
