#include "dos/editor/view.h"

#include <algorithm>

namespace vex::dos::editor {

namespace {

constexpr std::uint8_t kTextAttr = 0x17;
constexpr std::uint8_t kSelectedAttr = 0x71;
constexpr std::uint8_t kBarAttr = 0x70;
constexpr std::uint8_t kHotAttr = 0x7F;
constexpr std::uint8_t kActiveAttr = 0x07;
constexpr std::uint8_t kActiveHotAttr = 0x0F;
constexpr std::uint8_t kStatusAttr = 0x30;

// Code page 437 frame and scroll bar glyphs.
constexpr std::uint8_t kHorizontal = 0xC4, kVertical = 0xB3, kTopLeft = 0xDA, kTopRight = 0xBF;
constexpr std::uint8_t kBottomLeft = 0xC0, kBottomRight = 0xD9, kTrack = 0xB0, kThumb = 0xDB;
constexpr std::uint8_t kArrowUp = 0x18, kArrowDown = 0x19, kArrowRight = 0x1A, kArrowLeft = 0x1B;

void put(machine::Screen& s, int row, int col, std::uint8_t ch, std::uint8_t attr) {
  s.put(row, col, {ch, attr});
}

void text(machine::Screen& s, int row, int col, std::string_view t, std::uint8_t attr) {
  for (std::size_t i = 0; i < t.size() && col + static_cast<int>(i) <= machine::kCols; ++i) {
    put(s, row, col + static_cast<int>(i), static_cast<std::uint8_t>(t[i]), attr);
  }
}

// Where a thumb stands on a track of length cells for a position among count.
int thumbAt(std::size_t position, std::size_t count, int length) {
  if (count <= 1 || length <= 1) return 0;
  return static_cast<int>(std::min(position, count - 1) * static_cast<std::size_t>(length - 1) /
                          (count - 1));
}

void drawMenuBar(machine::Screen& s, const MenuState* state) {
  for (int c = 1; c <= machine::kCols; ++c) put(s, 1, c, ' ', kBarAttr);
  const auto& menus = editorMenus();
  for (std::size_t i = 0; i < menus.size(); ++i) {
    const Menu& m = menus[i];
    const bool active = state != nullptr && state->menu == i;
    put(s, 1, m.column - 1, ' ', active ? kActiveAttr : kBarAttr);
    text(s, 1, m.column, m.title, active ? kActiveAttr : kBarAttr);
    put(s, 1, m.column + static_cast<int>(m.title.size()), ' ', active ? kActiveAttr : kBarAttr);
    put(s, 1, m.column, static_cast<std::uint8_t>(m.title[0]), active ? kActiveHotAttr : kHotAttr);
  }
}

void drawDropDown(machine::Screen& s, const MenuState& state) {
  const Menu& m = editorMenus()[state.menu];
  std::size_t width = 0;
  for (const MenuItem& item : m.items) {
    width =
        std::max(width, item.label.size() + (item.shortcut.empty() ? 0 : item.shortcut.size() + 3));
  }
  const int inner = static_cast<int>(width) + 2;
  const int left = std::min(m.column - 1, machine::kCols - inner - 1);
  const int right = left + inner + 1;
  const int bottom = 2 + static_cast<int>(m.items.size()) + 1;
  for (int r = 2; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      std::uint8_t ch = ' ';
      if (r == 2 || r == bottom) ch = kHorizontal;
      if (c == left || c == right) ch = kVertical;
      if (r == 2 && c == left) ch = kTopLeft;
      if (r == 2 && c == right) ch = kTopRight;
      if (r == bottom && c == left) ch = kBottomLeft;
      if (r == bottom && c == right) ch = kBottomRight;
      put(s, r, c, ch, kBarAttr);
    }
  }
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const MenuItem& item = m.items[i];
    const int row = 3 + static_cast<int>(i);
    if (item.label.empty()) {
      put(s, row, left, 0xC3, kBarAttr);
      for (int c = left + 1; c < right; ++c) put(s, row, c, kHorizontal, kBarAttr);
      put(s, row, right, 0xB4, kBarAttr);
      continue;
    }
    const bool selected = i == state.item;
    const std::uint8_t attr = selected ? kActiveAttr : kBarAttr;
    for (int c = left + 1; c < right; ++c) put(s, row, c, ' ', attr);
    text(s, row, left + 2, item.label, attr);
    put(s, row, left + 2 + static_cast<int>(item.hot),
        static_cast<std::uint8_t>(item.label[item.hot]), selected ? kActiveHotAttr : kHotAttr);
    text(s, row, right - 1 - static_cast<int>(item.shortcut.size()), item.shortcut, attr);
  }
}

void drawFrame(machine::Screen& s, const std::string& title) {
  put(s, 2, 1, kTopLeft, kTextAttr);
  for (int c = 2; c < machine::kCols; ++c) put(s, 2, c, kHorizontal, kTextAttr);
  put(s, 2, machine::kCols, kTopRight, kTextAttr);
  std::string t = " " + title + " ";
  if (t.size() > 70) t = " ..." + t.substr(t.size() - 66);
  text(s, 2, (machine::kCols - static_cast<int>(t.size())) / 2 + 1, t, kSelectedAttr);
  for (int r = kTextTop; r < kTextTop + kTextRows; ++r) put(s, r, 1, kVertical, kTextAttr);
  put(s, 24, 1, kBottomLeft, kTextAttr);
  put(s, 24, machine::kCols, kBottomRight, kTextAttr);
}

void drawScrollBars(machine::Screen& s, const Editor& e) {
  const int col = machine::kCols;
  put(s, kTextTop, col, kArrowUp, kBarAttr);
  put(s, kTextTop + kTextRows - 1, col, kArrowDown, kBarAttr);
  const int track = kTextRows - 2;
  const int thumb = thumbAt(e.cursor().line, e.document().lineCount(), track);
  for (int i = 0; i < track; ++i) {
    put(s, kTextTop + 1 + i, col, i == thumb ? kThumb : kTrack, kBarAttr);
  }
  put(s, 24, 2, kArrowLeft, kBarAttr);
  put(s, 24, machine::kCols - 1, kArrowRight, kBarAttr);
  const int htrack = machine::kCols - 4;
  // Sideways the bar spans the longest line DOS text holds, 255 columns, or the cursor's.
  const std::size_t wide = std::max<std::size_t>(256, e.leftColumn() + kTextColumns + 1);
  const int hthumb = thumbAt(e.leftColumn(), wide - kTextColumns, htrack);
  for (int i = 0; i < htrack; ++i) put(s, 24, 3 + i, i == hthumb ? kThumb : kTrack, kBarAttr);
}

void drawText(machine::Screen& s, const Editor& e) {
  const Document& doc = e.document();
  const auto [selFrom, selTo] = e.selection();
  for (int r = 0; r < kTextRows; ++r) {
    const int row = kTextTop + r;
    const std::size_t index = e.topLine() + static_cast<std::size_t>(r);
    for (int c = 0; c < kTextColumns; ++c) put(s, row, kTextLeft + c, ' ', kTextAttr);
    if (index >= doc.lineCount()) continue;
    const std::string& line = doc.line(index);
    const std::size_t left = e.leftColumn();
    std::size_t b = byteAtColumn(line, left);
    std::size_t v = visualColumn(line, b);
    for (; b < line.size() && v < left + kTextColumns; ++b) {
      const Position at{index, b};
      const std::uint8_t attr = selFrom <= at && at < selTo ? kSelectedAttr : kTextAttr;
      const std::size_t next = line[b] == '\t' ? (v / kTabWidth + 1) * kTabWidth : v + 1;
      const std::uint8_t ch = line[b] == '\t' ? ' ' : static_cast<std::uint8_t>(line[b]);
      for (; v < next && v < left + kTextColumns; ++v) {
        if (v >= left) put(s, row, kTextLeft + static_cast<int>(v - left), ch, attr);
      }
      v = next;
    }
    // A selected line end shows as one selected cell past the text.
    const Position endAt{index, line.size()};
    if (selFrom <= endAt && endAt < selTo && v >= left && v < left + kTextColumns) {
      put(s, row, kTextLeft + static_cast<int>(v - left), ' ', kSelectedAttr);
    }
  }
}

void drawStatus(machine::Screen& s, const Editor& e, const ViewState& view) {
  for (int c = 1; c <= machine::kCols; ++c) put(s, 25, c, ' ', kStatusAttr);
  const std::string left = view.message.empty()
                               ? " VEX-DOS Editor  <F1=Help> Press ALT or F10 for menus"
                               : " " + view.message;
  text(s, 25, 1, left.substr(0, 60), kStatusAttr);
  const Position c = e.cursor();
  const std::size_t col = visualColumn(e.document().line(c.line), c.col) + 1;
  std::string where = std::string(e.insertMode() ? "" : "OVR  ") +
                      "Line:" + std::to_string(c.line + 1) + "  Col:" + std::to_string(col);
  if (where.size() < 16) where = std::string(16 - where.size(), ' ') + where;
  put(s, 25, std::min(machine::kCols - 17, machine::kCols - static_cast<int>(where.size()) - 2),
      kVertical, kStatusAttr);
  text(s, 25, machine::kCols - static_cast<int>(where.size()), where, kStatusAttr);
}

}  // namespace

void drawEditor(machine::Screen& s, const Editor& e, const ViewState& view) {
  drawMenuBar(s, view.menu);
  drawFrame(s, view.title);
  drawText(s, e);
  drawScrollBars(s, e);
  drawStatus(s, e, view);
  if (view.menu != nullptr) {
    if (view.menu->dropped) drawDropDown(s, *view.menu);
    s.setCursorVisible(false);
    return;
  }
  const Position c = e.cursor();
  const std::size_t v = visualColumn(e.document().line(c.line), c.col);
  s.locate(kTextTop + static_cast<int>(c.line - e.topLine()),
           kTextLeft + static_cast<int>(v - e.leftColumn()));
  s.setCursorVisible(true);
}

}  // namespace vex::dos::editor
