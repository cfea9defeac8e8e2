#include "dos/line_editor.h"

#include <algorithm>

#include "dos/session.h"
#include "machine/modified_keys.h"

namespace vex::dos {

namespace keys = machine::keys;

// ---- LineBuffer ---------------------------------------------------------------------------

bool LineBuffer::type(char c, bool overwrite) {
  if (overwrite && cursor_ < text_.size()) {
    text_[cursor_++] = c;
    return true;
  }
  if (text_.size() >= max_) return false;
  text_.insert(cursor_++, 1, c);
  return true;
}

void LineBuffer::erasePrevious() {
  if (cursor_ == 0) return;
  text_.erase(--cursor_, 1);
}

void LineBuffer::eraseAtCursor() {
  if (cursor_ < text_.size()) text_.erase(cursor_, 1);
}

void LineBuffer::clear() {
  text_.clear();
  cursor_ = 0;
}

void LineBuffer::assign(std::string_view text) {
  text_ = std::string(text.substr(0, max_));
  cursor_ = text_.size();
}

void LineBuffer::replaceBeforeCursor(std::size_t from, std::string_view with) {
  from = std::min(from, cursor_);
  std::string after = text_.substr(cursor_);
  text_.resize(from);
  const std::size_t room = max_ > from + after.size() ? max_ - from - after.size() : 0;
  text_ += with.substr(0, room);
  cursor_ = text_.size();
  text_ += after;
}

// ---- LineView -----------------------------------------------------------------------------

LineView::LineView(machine::Screen& screen) : screen_(&screen) {
  if (screen_->cursorPastEnd()) screen_->lineEnd();
  startRow_ = screen_->cursorRow();
  startCol_ = screen_->cursorColumn();
}

void LineView::place(std::size_t at) {
  const int pos = (startRow_ - 1) * machine::kCols + (startCol_ - 1) + static_cast<int>(at);
  int row = pos / machine::kCols + 1;
  int col = pos % machine::kCols + 1;
  if (row > machine::kRows) {
    row = machine::kRows;
    col = machine::kCols;
  }
  screen_->locate(row, col);
}

void LineView::draw(std::string_view shown, std::size_t cursorAt) {
  screen_->locate(startRow_, startCol_);
  std::string cells(shown);
  if (drawn_ > cells.size()) cells.append(drawn_ - cells.size(), ' ');
  const int start = (startRow_ - 1) * machine::kCols + (startCol_ - 1);
  const int expected = start + static_cast<int>(cells.size());
  screen_->printText(cells);
  const int actual = (screen_->cursorRow() - 1) * machine::kCols + (screen_->cursorColumn() - 1) +
                     (screen_->cursorPastEnd() ? 1 : 0);
  startRow_ -= (expected - actual) / machine::kCols;  // the screen scrolled
  drawn_ = shown.size();
  place(cursorAt);
}

// ---- LineEditor ---------------------------------------------------------------------------

LineEditor::LineEditor(Services services, std::size_t maxLength)
    : s_(services), line_(maxLength), view_(services.screen) {
  if (s_.history != nullptr) recalled_ = s_.history->lines().size();
}

std::string LineEditor::shown(std::vector<std::size_t>* cellOf) const {
  std::string cells;
  const std::string& text = line_.text();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (cellOf != nullptr) cellOf->push_back(cells.size());
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\t') {
      const std::size_t column = (static_cast<std::size_t>(view_.startColumn()) - 1 + cells.size());
      cells.append(8 - column % 8, ' ');
    } else if (b < 0x20) {
      cells += '^';
      cells += static_cast<char>(b + 64);
    } else {
      cells += static_cast<char>(b);
    }
  }
  if (cellOf != nullptr) cellOf->push_back(cells.size());
  return cells;
}

void LineEditor::redraw() {
  std::vector<std::size_t> cellOf;
  const std::string cells = shown(&cellOf);
  view_.draw(cells, cellOf[line_.cursor()]);
}

void LineEditor::copyFromTemplate(std::size_t upTo) {
  const std::string& from = s_.lineTemplate;
  while (line_.cursor() < upTo && line_.cursor() < from.size()) {
    if (!line_.type(from[line_.cursor()], /*overwrite=*/true)) break;
  }
}

void LineEditor::recall(int step) {
  if (s_.history == nullptr) return;
  const std::size_t count = s_.history->lines().size();
  if (step < 0 && recalled_ == 0) return;
  if (step > 0 && recalled_ >= count) return;
  recalled_ = step < 0 ? recalled_ - 1 : recalled_ + 1;
  line_.assign(recalled_ < count ? s_.history->lines()[recalled_] : std::string());
}

void LineEditor::listHistory() {
  if (s_.history == nullptr) return;
  machine::Screen& screen = s_.screen;
  // The prompt before the line, as the screen shows it, to draw it again below the list.
  std::vector<machine::Cell> prompt;
  for (int col = 1; col < view_.startColumn(); ++col) {
    prompt.push_back(screen.at(view_.startRow(), col));
  }
  view_.place(shown(nullptr).size());
  screen.writeConsole("\r\n");
  const auto& lines = s_.history->lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    screen.writeConsole(std::to_string(i + 1) + ": ");
    screen.printText(lines[i]);
    screen.writeConsole("\r\n");
  }
  const int row = screen.cursorRow();
  for (std::size_t i = 0; i < prompt.size(); ++i) {
    screen.put(row, static_cast<int>(i) + 1, prompt[i]);
  }
  screen.locate(row, static_cast<int>(prompt.size()) + 1);
  view_ = LineView(screen);
}

void LineEditor::complete() {
  if (s_.files == nullptr) return;
  if (!completing_) {
    const std::string& text = line_.text();
    std::size_t start = line_.cursor();
    while (start > 0 && text[start - 1] != ' ' && text[start - 1] != '\t') --start;
    const std::string word = text.substr(start, line_.cursor() - start);
    const std::size_t partStart =
        word.find_last_of("\\/:") == std::string::npos ? 0 : word.find_last_of("\\/:") + 1;
    const std::string part = word.substr(partStart);
    if (hasWildcards(part)) return;
    const std::string pattern = word + (part.find('.') == std::string::npos ? "*.*" : "*");
    matches_.clear();
    try {
      for (const DirEntry& entry : s_.files->list(pattern)) {
        if (entry.name == "." || entry.name == "..") continue;
        matches_.push_back(word.substr(0, partStart) + entry.name);
      }
    } catch (const DosError&) {
      return;
    } catch (const std::filesystem::filesystem_error&) {
      return;
    }
    if (matches_.empty()) return;
    completing_ = true;
    wordStart_ = start;
    match_ = 0;
  } else {
    match_ = (match_ + 1) % matches_.size();
  }
  line_.replaceBeforeCursor(wordStart_, matches_[match_]);
}

std::string LineEditor::browseScrollback() {
  machine::Screen& screen = s_.screen;
  const auto& back = screen.scrollback();
  if (back.empty()) return {};
  std::vector<machine::Cell> live;
  for (int row = 1; row <= machine::kRows; ++row) {
    for (int col = 1; col <= machine::kCols; ++col) live.push_back(screen.at(row, col));
  }
  const int cursorRow = screen.cursorRow();
  const int cursorCol = screen.cursorColumn();
  auto liveRow = [&](std::size_t row, int col) {
    return live[row * machine::kCols + static_cast<std::size_t>(col - 1)];
  };
  constexpr std::size_t kPage = machine::kRows - 1;
  std::size_t offset = 0;  // rows of the scrollback above the live screen's top
  std::string key = keys::kShiftPgUp;
  for (;;) {
    if (key == keys::kShiftPgUp) {
      offset = std::min(offset + kPage, back.size());
    } else if (key == keys::kShiftPgDn) {
      offset = offset > kPage ? offset - kPage : 0;
    } else {
      break;
    }
    if (offset == 0) {
      key.clear();
      break;
    }
    screen.setCursorVisible(false);
    for (std::size_t row = 0; row < static_cast<std::size_t>(machine::kRows); ++row) {
      const std::size_t at = back.size() - offset + row;
      for (int col = 1; col <= machine::kCols; ++col) {
        screen.put(static_cast<int>(row) + 1, col,
                   at < back.size() ? back[at][static_cast<std::size_t>(col - 1)]
                                    : liveRow(at - back.size(), col));
      }
    }
    const std::string mark = " Scrollback -" + std::to_string(offset) + " ";
    for (std::size_t i = 0; i < mark.size(); ++i) {
      screen.put(1, machine::kCols - static_cast<int>(mark.size() - i) + 1,
                 machine::Cell{static_cast<std::uint8_t>(mark[i]), 0x70});
    }
    key = s_.keyboard.wait();
  }
  for (int row = 1; row <= machine::kRows; ++row) {
    for (int col = 1; col <= machine::kCols; ++col) {
      screen.put(row, col, liveRow(static_cast<std::size_t>(row - 1), col));
    }
  }
  screen.locate(cursorRow, cursorCol);
  screen.setCursorVisible(true);
  return key;
}

std::string LineEditor::read() {
  machine::Screen& screen = s_.screen;
  struct CursorShown {
    machine::Screen& screen;
    explicit CursorShown(machine::Screen& sc) : screen(sc) { screen.setCursorVisible(true); }
    ~CursorShown() {
      screen.setCursorVisible(false);
      screen.setCursorShape(machine::CursorShape::kUnderline);
    }
  } cursorShown(screen);
  screen.setCursorShape(machine::CursorShape::kUnderline);
  s_.keyboard.beginLineInput();
  std::string pending;
  for (;;) {
    std::string key = pending.empty() ? s_.keyboard.wait() : std::move(pending);
    pending.clear();
    if (key.empty()) continue;
    if (key == keys::kShiftPgUp && s_.history != nullptr) {
      pending = browseScrollback();
      continue;
    }
    const bool tab = key.size() == 1 && key[0] == keys::kTab && s_.files != nullptr;
    if (!tab) completing_ = false;
    if (keys::isExtended(key)) {
      if (key == keys::kLeft) {
        line_.left();
      } else if (key == keys::kRight) {
        if (line_.cursor() < line_.text().size()) {
          line_.right();
        } else {
          copyFromTemplate(line_.cursor() + 1);
        }
      } else if (key == keys::kHome) {
        line_.home();
      } else if (key == keys::kEnd) {
        line_.end();
      } else if (key == keys::kDelete) {
        line_.eraseAtCursor();
      } else if (key == keys::kInsert) {
        overwrite_ = !overwrite_;
        screen.setCursorShape(overwrite_ ? machine::CursorShape::kUnderline
                                         : machine::CursorShape::kBlock);
      } else if (key == keys::function(1)) {
        copyFromTemplate(line_.cursor() + 1);
      } else if (key == keys::function(3)) {
        copyFromTemplate(line_.maxLength());
      } else if (key == keys::function(6)) {
        line_.type(keys::kCtrlZ, overwrite_);
      } else if (key == keys::kUp) {
        recall(-1);
      } else if (key == keys::kDown) {
        recall(+1);
      } else if (key == keys::function(7)) {
        listHistory();
      } else {
        continue;
      }
      redraw();
      continue;
    }
    if (key.size() != 1) continue;
    const char c = key[0];
    if (c == keys::kEnter) {
      view_.place(shown(nullptr).size());
      screen.writeConsole("\r\n");
      s_.lineTemplate = line_.text();
      return line_.text();
    }
    if (c == keys::kCtrlC) {
      view_.place(shown(nullptr).size());
      screen.writeConsole("^C\r\n");
      throw CtrlBreak();
    }
    if (c == keys::kBackspace) {
      line_.erasePrevious();
    } else if (c == keys::kEsc) {
      line_.clear();
    } else if (tab) {
      complete();
    } else {
      line_.type(c, overwrite_);
    }
    redraw();
  }
}

}  // namespace vex::dos
