// The PC's 80x25 text screen: a code page 437 byte and a colour attribute per cell,
// a cursor and the current colours, with the BASIC PRINT form and DOS console output.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string_view>

namespace vex::machine {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;  // background * 16 + foreground
  bool operator==(const Cell&) const = default;
};

// The hardware cursor's shape: a line under the cell (overwrite) or the whole cell (insert).
enum class CursorShape { kUnderline, kBlock };

class Screen {
 public:
  Screen();

  // Blanks in the current background colour; cursor to row 1, column 1.
  void clear();
  // Rows 1..25, columns 1..80; the caller checks the range.
  void locate(int row, int col);
  void setForeground(int fg);
  void setColors(int fg, int bg);
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  std::uint8_t attribute() const { return static_cast<std::uint8_t>(bg_ * 16 + (fg_ & 15)); }

  // PRINT form: every byte is drawn as its glyph. A byte that would fall past column 80
  // goes to column 1 of the next row (scrolling on row 25).
  void printText(std::string_view bytes);
  // PRINT form line end: column 1 of the next row; on row 25 the screen scrolls up one row.
  void lineEnd();
  // PRINT form zone: the next column 1 + 14k, or the next row when fewer than 14 columns
  // would be left behind it.
  void zone();

  // DOS console output: carriage return, line feed, tab, backspace and bell act as on a PC;
  // every other byte is drawn as its glyph.
  void writeConsole(std::string_view bytes);

  int cursorRow() const { return row_; }
  // 1..80; a cursor left behind column 80 by the PRINT form reads as 80.
  int cursorColumn() const { return col_ > kCols ? kCols : col_; }
  bool cursorPastEnd() const { return col_ > kCols; }
  // The hardware cursor shows only while a line is typed; programs draw their own marks.
  void setCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool cursorVisible() const { return cursorVisible_ && col_ <= kCols; }
  void setCursorShape(CursorShape shape) { cursorShape_ = shape; }
  CursorShape cursorShape() const { return cursorShape_; }

  const Cell& at(int row, int col) const { return cells_[index(row, col)]; }
  // The rows that scrolled off the top, oldest first, the last kScrollbackRows of them.
  using Row = std::array<Cell, kCols>;
  static constexpr std::size_t kScrollbackRows = 1000;
  const std::deque<Row>& scrollback() const { return scrollback_; }
  void put(int row, int col, Cell cell);

  // Damage tracking: which rows changed since the last takeDamage().
  bool rowDirty(int row) const { return dirty_[row - 1]; }
  bool anyDirty() const;
  void clearDamage();
  void markAllDirty();

 private:
  static int index(int row, int col) { return (row - 1) * kCols + (col - 1); }
  void drawByte(std::uint8_t b);
  void nextRow();
  void scrollUp();

  std::array<Cell, kRows * kCols> cells_{};
  std::deque<Row> scrollback_;
  std::array<bool, kRows> dirty_{};
  int row_ = 1;
  int col_ = 1;  // may be 81: the PRINT form's pending wrap
  int fg_ = 7;
  int bg_ = 0;
  bool cursorVisible_ = false;
  CursorShape cursorShape_ = CursorShape::kUnderline;
};

}  // namespace vex::machine
