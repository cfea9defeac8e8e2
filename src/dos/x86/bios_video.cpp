// INT 10h text-mode video on the video memory at B800:0000, which the machine shows on the
// cell screen: modes, cursor, scrolling, characters with attributes, teletype output.
#include <algorithm>

#include "dos/x86/services.h"
#include "machine/screen.h"

namespace vex::dos::x86 {

namespace {

constexpr std::uint32_t kBda = 0x400;
constexpr int kRows = machine::kRows;
constexpr int kCols = machine::kCols;

std::uint32_t cellAt(int row, int col) {
  return kVideoBase + static_cast<std::uint32_t>((row * kCols + col) * 2);
}
int cursorRow(Machine& m) { return std::min<int>(m.memory.byte(kBda + 0x51), kRows - 1); }
int cursorCol(Machine& m) { return std::min<int>(m.memory.byte(kBda + 0x50), kCols - 1); }
void setCursor(Machine& m, int row, int col) {
  m.memory.setByte(kBda + 0x51, static_cast<std::uint8_t>(row));
  m.memory.setByte(kBda + 0x50, static_cast<std::uint8_t>(col));
}

// Scrolls a window up (lines > 0) or down (lines < 0); 0 blanks it.
void scroll(Machine& m, int top, int left, int bottom, int right, int lines, std::uint8_t attr) {
  bottom = std::min(bottom, kRows - 1);
  right = std::min(right, kCols - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines == 0 || std::abs(lines) >= height) lines = height;
  const bool up = lines > 0;
  const int n = std::abs(lines);
  for (int i = 0; i < height; ++i) {
    const int row = up ? top + i : bottom - i;
    const int from = up ? row + n : row - n;
    for (int col = left; col <= right; ++col) {
      const bool inside = up ? from <= bottom : from >= top;
      const std::uint16_t cell =
          inside ? m.memory.word(cellAt(from, col)) : static_cast<std::uint16_t>(' ' | (attr << 8));
      m.memory.setWord(cellAt(row, col), cell);
    }
  }
}

void teletype(Machine& m, std::uint8_t ch) {
  int row = cursorRow(m), col = cursorCol(m);
  switch (ch) {
    case '\r':
      col = 0;
      break;
    case '\n':
      ++row;
      break;
    case 8:
      col = std::max(0, col - 1);
      break;
    case 7:
      break;
    default:
      m.memory.setByte(cellAt(row, col), ch);
      if (++col == kCols) {
        col = 0;
        ++row;
      }
  }
  if (row == kRows) {
    scroll(m, 0, 0, kRows - 1, kCols - 1, 1, m.memory.byte(cellAt(kRows - 1, kCols - 1) + 1));
    row = kRows - 1;
  }
  setCursor(m, row, col);
}

void setMode(Machine& m, Registers& r) {
  const std::uint8_t mode = r.al() & 0x7F;
  if (mode != 2 && mode != 3 && mode != 7) {
    m.unsupported(0x10, r.ah());
    return;
  }
  m.memory.setByte(kBda + 0x49, 3);
  if ((r.al() & 0x80) == 0) scroll(m, 0, 0, kRows - 1, kCols - 1, 0, 0x07);
  setCursor(m, 0, 0);
  m.memory.setWord(kBda + 0x60, 0x0607);
  r.setAl(0x30);
}

}  // namespace

void videoService(Machine& m, Registers& r) {
  switch (r.ah()) {
    case 0x00:
      setMode(m, r);
      break;
    case 0x01:
      m.memory.setWord(kBda + 0x60, r.cx);
      break;
    case 0x02:
      if (r.bh() == 0) setCursor(m, std::min<int>(r.dh(), 0xFF), std::min<int>(r.dl(), 0xFF));
      break;
    case 0x03:
      r.dx = static_cast<std::uint16_t>((cursorRow(m) << 8) | cursorCol(m));
      r.cx = m.memory.word(kBda + 0x60);
      break;
    case 0x05:
      break;  // one page only
    case 0x06:
    case 0x07:
      scroll(m, r.ch(), r.cl(), r.dh(), r.dl(),
             r.ah() == 0x06 ? r.al() : -static_cast<int>(r.al() == 0 ? kRows : r.al()), r.bh());
      break;
    case 0x08:
      r.ax = m.memory.word(cellAt(cursorRow(m), cursorCol(m)));
      break;
    case 0x09:
    case 0x0A: {
      std::uint32_t cell = cellAt(cursorRow(m), cursorCol(m));
      for (std::uint32_t i = 0; i < r.cx && cell < cellAt(kRows, 0); ++i, cell += 2) {
        m.memory.setByte(cell, r.al());
        if (r.ah() == 0x09) m.memory.setByte(cell + 1, r.bl());
      }
      break;
    }
    case 0x0E:
      teletype(m, r.al());
      break;
    case 0x0F:
      r.ax = static_cast<std::uint16_t>((kCols << 8) | m.memory.byte(kBda + 0x49));
      r.setBh(0);
      break;
    case 0x10:
    case 0x11:
      if (r.ah() == 0x11 && r.al() == 0x30) {
        r.cx = 16;
        r.setDl(kRows - 1);
      }
      break;  // palette and font loads change nothing on our screen
    case 0x12:
      if (r.bl() == 0x10) {
        r.bx = 0x0003;
        r.cx = 0x0009;
      }
      break;
    case 0x13: {
      const int savedRow = cursorRow(m), savedCol = cursorCol(m);
      setCursor(m, std::min<int>(r.dh(), kRows - 1), std::min<int>(r.dl(), kCols - 1));
      const bool withAttributes = (r.al() & 2) != 0;
      std::uint32_t from = at(r.es, r.bp);
      for (std::uint32_t i = 0; i < r.cx; ++i) {
        const std::uint8_t ch = m.memory.byte(from++);
        const std::uint8_t attr = withAttributes ? m.memory.byte(from++) : r.bl();
        const int row = cursorRow(m), col = cursorCol(m);
        teletype(m, ch);
        if (ch >= 0x20 || (ch != '\r' && ch != '\n' && ch != 8 && ch != 7)) {
          m.memory.setByte(cellAt(row, col) + 1, attr);
        }
      }
      if ((r.al() & 1) == 0) setCursor(m, savedRow, savedCol);
      break;
    }
    case 0x1A:
      if (r.al() == 0) {
        r.setAl(0x1A);
        r.bx = 0x0008;
      }
      break;
    default:
      m.unsupported(0x10, r.ah());
  }
}

}  // namespace vex::dos::x86
