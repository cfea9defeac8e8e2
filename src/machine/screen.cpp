#include "machine/screen.h"

#include <algorithm>

namespace vex::machine {

Screen::Screen() { markAllDirty(); }

void Screen::clear() {
  const Cell blank{' ', attribute()};
  for (auto& c : cells_) {
    c = blank;
  }
  markAllDirty();
  row_ = 1;
  col_ = 1;
}

void Screen::locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void Screen::setForeground(int fg) { fg_ = fg & 15; }

void Screen::setColors(int fg, int bg) {
  fg_ = fg & 15;
  bg_ = bg & 7;
}

void Screen::put(int row, int col, Cell cell) {
  Cell& target = cells_[index(row, col)];
  if (target != cell) {
    target = cell;
    dirty_[row - 1] = true;
  }
}

void Screen::scrollUp() {
  Row gone;
  std::copy(cells_.begin(), cells_.begin() + kCols, gone.begin());
  scrollback_.push_back(gone);
  if (scrollback_.size() > kScrollbackRows) scrollback_.pop_front();
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  const Cell blank{' ', attribute()};
  std::fill(cells_.end() - kCols, cells_.end(), blank);
  markAllDirty();
}

void Screen::nextRow() {
  col_ = 1;
  if (row_ == kRows) {
    scrollUp();
  } else {
    ++row_;
  }
}

void Screen::drawByte(std::uint8_t b) {
  if (col_ > kCols) {
    nextRow();
  }
  put(row_, col_, Cell{b, attribute()});
  ++col_;
}

void Screen::printText(std::string_view bytes) {
  for (char c : bytes) {
    drawByte(static_cast<std::uint8_t>(c));
  }
}

void Screen::lineEnd() { nextRow(); }

void Screen::zone() {
  int col = std::min(col_, kCols + 1);
  int next = ((col - 1) / 14 + 1) * 14 + 1;
  if (next > kCols || kCols - next + 1 < 14) {
    nextRow();
  } else {
    col_ = next;
  }
}

void Screen::writeConsole(std::string_view bytes) {
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    switch (b) {
      case '\r':
        col_ = 1;
        break;
      case '\n':
        // A line end of LF alone, as host text files have them, starts the next line too.
        if (row_ == kRows) {
          scrollUp();
        } else {
          ++row_;
        }
        col_ = 1;
        break;
      case '\t': {
        if (col_ > kCols) nextRow();
        int stop = std::min(((col_ - 1) / 8 + 1) * 8 + 1, kCols + 1);
        while (col_ < stop) drawByte(' ');
        break;
      }
      case '\b':
        if (col_ > 1) --col_;
        if (col_ > kCols) col_ = kCols;
        break;
      case 7:
        break;
      default:
        drawByte(b);
    }
  }
}

bool Screen::anyDirty() const {
  return std::any_of(dirty_.begin(), dirty_.end(), [](bool d) { return d; });
}

void Screen::clearDamage() { dirty_.fill(false); }

void Screen::markAllDirty() { dirty_.fill(true); }

}  // namespace vex::machine
