#include "dos/editor/editor.h"

#include <algorithm>

namespace vex::dos::editor {

std::size_t visualColumn(const std::string& line, std::size_t col) {
  std::size_t v = 0;
  const std::size_t n = std::min(col, line.size());
  for (std::size_t i = 0; i < n; ++i) v = line[i] == '\t' ? (v / kTabWidth + 1) * kTabWidth : v + 1;
  return v + (col - n);
}

std::size_t byteAtColumn(const std::string& line, std::size_t column) {
  std::size_t v = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::size_t next = line[i] == '\t' ? (v / kTabWidth + 1) * kTabWidth : v + 1;
    if (column < next) return i;
    v = next;
  }
  return line.size();
}

Editor::Editor(std::size_t textRows, std::size_t textColumns, std::size_t maxMemory)
    : rows_(textRows), columns_(textColumns), maxMemory_(maxMemory) {}

void Editor::setDocument(Document doc) {
  doc_ = std::move(doc);
  cursor_ = {};
  anchor_.reset();
  wantedColumn_ = top_ = left_ = 0;
}

std::pair<Position, Position> Editor::selection() const {
  if (!hasSelection()) return {cursor_, cursor_};
  return std::minmax(*anchor_, cursor_);
}

void Editor::select(Position from, Position to) {
  anchor_ = doc_.clamp(from);
  moveTo(to, true);
}

void Editor::moveTo(Position p, bool extend) {
  if (extend && !anchor_) anchor_ = cursor_;
  if (!extend) anchor_.reset();
  cursor_ = doc_.clamp(p);
  wantedColumn_ = visualColumn(doc_.line(cursor_.line), cursor_.col);
  keepCursorVisible();
}

void Editor::moveVertically(std::ptrdiff_t lines, bool extend) {
  if (extend && !anchor_) anchor_ = cursor_;
  if (!extend) anchor_.reset();
  const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(doc_.lineCount()) - 1;
  const std::ptrdiff_t target =
      std::clamp(static_cast<std::ptrdiff_t>(cursor_.line) + lines, std::ptrdiff_t{0}, last);
  cursor_.line = static_cast<std::size_t>(target);
  cursor_.col = byteAtColumn(doc_.line(cursor_.line), wantedColumn_);
  keepCursorVisible();
}

void Editor::keepCursorVisible() {
  if (cursor_.line < top_) top_ = cursor_.line;
  if (cursor_.line >= top_ + rows_) top_ = cursor_.line - rows_ + 1;
  const std::size_t v = visualColumn(doc_.line(cursor_.line), cursor_.col);
  if (v < left_) left_ = v;
  if (v >= left_ + columns_) left_ = v - columns_ + 1;
}

bool Editor::fits(std::size_t addedBytes, std::size_t addedLines) const {
  return memoryCost(doc_.byteCount() + addedBytes, doc_.lineCount() + addedLines) <= maxMemory_;
}

void Editor::deleteSelection() {
  if (!hasSelection()) return;
  const auto [from, to] = selection();
  doc_.erase(from, to);
  moveTo(from);
}

bool Editor::replaceSelection(std::string_view text) {
  const auto [from, to] = selection();
  const std::size_t removed = doc_.text(from, to).size();
  const std::size_t breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // Each line break may become two bytes (CR LF).
  const std::size_t grows = text.size() + breaks;
  if ((grows > removed || breaks > 0) && !fits(grows > removed ? grows - removed : 0, breaks)) {
    return false;
  }
  deleteSelection();
  moveTo(doc_.insert(cursor_, text));
  return true;
}

bool Editor::type(char c) {
  if (!hasSelection() && !insertMode_ && cursor_.col < doc_.line(cursor_.line).size()) {
    doc_.overwrite(cursor_, c);
    moveTo({cursor_.line, cursor_.col + 1});
    return true;
  }
  return replaceSelection(std::string_view(&c, 1));
}

bool Editor::find(const FindOptions& options) {
  const auto hit = findNext(doc_, options, cursor_);
  if (!hit) return false;
  // The cursor ends up after the match, so the next search starts past it.
  select(*hit, {hit->line, hit->col + options.text.size()});
  return true;
}

bool Editor::apply(Command command) {
  const Position c = cursor_;
  const std::string& line = doc_.line(c.line);
  const std::ptrdiff_t page = static_cast<std::ptrdiff_t>(rows_ > 1 ? rows_ - 1 : 1);
  auto wordLeft = [&] {
    Position p = c;
    if (p.col == 0) return p.line == 0 ? p : Position{p.line - 1, doc_.line(p.line - 1).size()};
    while (p.col > 0 && !isWordByte(line[p.col - 1])) --p.col;
    while (p.col > 0 && isWordByte(line[p.col - 1])) --p.col;
    return p;
  };
  auto wordRight = [&] {
    Position p = c;
    if (p.col == line.size()) return p.line + 1 < doc_.lineCount() ? Position{p.line + 1, 0} : p;
    while (p.col < line.size() && isWordByte(line[p.col])) ++p.col;
    while (p.col < line.size() && !isWordByte(line[p.col])) ++p.col;
    return p;
  };
  auto left = [&] {
    if (c.col > 0) return Position{c.line, c.col - 1};
    return c.line == 0 ? c : Position{c.line - 1, doc_.line(c.line - 1).size()};
  };
  auto right = [&] {
    if (c.col < line.size()) return Position{c.line, c.col + 1};
    return c.line + 1 < doc_.lineCount() ? Position{c.line + 1, 0} : c;
  };
  switch (command) {
    case Command::kUp:
      moveVertically(-1, false);
      break;
    case Command::kDown:
      moveVertically(1, false);
      break;
    case Command::kSelectUp:
      moveVertically(-1, true);
      break;
    case Command::kSelectDown:
      moveVertically(1, true);
      break;
    case Command::kPageUp:
    case Command::kSelectPageUp:
      top_ = top_ > static_cast<std::size_t>(page) ? top_ - static_cast<std::size_t>(page) : 0;
      moveVertically(-page, command == Command::kSelectPageUp);
      break;
    case Command::kPageDown:
    case Command::kSelectPageDown:
      top_ = std::min(top_ + static_cast<std::size_t>(page), doc_.lineCount() - 1);
      moveVertically(page, command == Command::kSelectPageDown);
      break;
    case Command::kLeft:
      moveTo(hasSelection() ? selection().first : left());
      break;
    case Command::kRight:
      moveTo(hasSelection() ? selection().second : right());
      break;
    case Command::kSelectLeft:
      moveTo(left(), true);
      break;
    case Command::kSelectRight:
      moveTo(right(), true);
      break;
    case Command::kHome:
      moveTo({c.line, 0});
      break;
    case Command::kEnd:
      moveTo({c.line, line.size()});
      break;
    case Command::kSelectHome:
      moveTo({c.line, 0}, true);
      break;
    case Command::kSelectEnd:
      moveTo({c.line, line.size()}, true);
      break;
    case Command::kDocumentStart:
      moveTo({0, 0});
      break;
    case Command::kDocumentEnd:
      moveTo(doc_.end());
      break;
    case Command::kWordLeft:
      moveTo(wordLeft());
      break;
    case Command::kWordRight:
      moveTo(wordRight());
      break;
    case Command::kScrollUp:
      if (top_ > 0) --top_;
      if (c.line >= top_ + rows_) moveVertically(-1, hasSelection());
      break;
    case Command::kScrollDown:
      if (top_ + 1 < doc_.lineCount()) ++top_;
      if (c.line < top_) moveVertically(1, hasSelection());
      break;
    case Command::kEnter:
      return replaceSelection("\n");
    case Command::kTab: {
      if (hasSelection()) deleteSelection();
      const std::size_t v = visualColumn(doc_.line(cursor_.line), cursor_.col);
      return replaceSelection(std::string(kTabWidth - v % kTabWidth, ' '));
    }
    case Command::kBackspace:
      if (hasSelection()) {
        deleteSelection();
      } else if (c != Position{}) {
        const Position from = left();
        doc_.erase(from, c);
        moveTo(from);
      }
      break;
    case Command::kDelete:
    case Command::kClear:
      if (hasSelection()) {
        deleteSelection();
      } else if (command == Command::kDelete) {
        doc_.erase(c, right());
        moveTo(c);
      }
      break;
    case Command::kToggleInsert:
      insertMode_ = !insertMode_;
      break;
    case Command::kCopy:
      if (hasSelection()) clipboard_ = doc_.text(selection().first, selection().second);
      break;
    case Command::kCut:
      if (hasSelection()) {
        clipboard_ = doc_.text(selection().first, selection().second);
        deleteSelection();
      }
      break;
    case Command::kPaste:
      if (!clipboard_.empty()) return replaceSelection(clipboard_);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace vex::dos::editor
