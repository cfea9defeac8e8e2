#include "dos/editor/dialog.h"

#include <algorithm>
#include <cctype>

#include "machine/keyboard.h"

namespace vex::dos::editor {

namespace keys = machine::keys;
using Kind = DialogField::Kind;

namespace {

constexpr std::uint8_t kBoxAttr = 0x70;
constexpr std::uint8_t kFieldAttr = 0x07;
constexpr std::uint8_t kFocusAttr = 0x0F;
constexpr std::uint8_t kSelectedAttr = 0x1F;
constexpr std::size_t kMaxFieldBytes = 255;

bool focusable(const DialogField& f) { return f.kind != Kind::kLabel; }

void moveFocus(Dialog& d, int delta) {
  const std::size_t n = d.fields.size();
  for (std::size_t k = 0; k < n; ++k) {
    d.focus = (d.focus + (delta < 0 ? n - 1 : 1)) % n;
    if (focusable(d.fields[d.focus])) break;
  }
  d.fresh = true;
}

std::size_t firstButton(const Dialog& d) {
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    if (d.fields[i].kind == Kind::kButton) return i;
  }
  return d.fields.size();
}

int boxTop(const Dialog& d) { return (machine::kRows - d.height) / 2 + 1; }
int boxLeft(const Dialog& d) { return (machine::kCols - d.width) / 2 + 1; }

void text(machine::Screen& s, int row, int col, std::string_view t, std::uint8_t attr,
          int maxCol = machine::kCols) {
  for (std::size_t i = 0; i < t.size() && col + static_cast<int>(i) <= maxCol; ++i) {
    s.put(row, col + static_cast<int>(i), {static_cast<std::uint8_t>(t[i]), attr});
  }
}

}  // namespace

void focusField(Dialog& d, std::size_t field) {
  d.focus = field;
  d.fresh = true;
}

DialogStep stepDialog(Dialog& d, const std::string& key) {
  if (d.fields.empty()) return {DialogStep::Kind::kCancelled, 0};
  if (!focusable(d.fields[d.focus])) moveFocus(d, 1);
  DialogField& f = d.fields[d.focus];
  if (key == std::string(1, keys::kEsc)) return {DialogStep::Kind::kCancelled, 0};
  if (key == std::string(1, keys::kTab)) {
    moveFocus(d, 1);
    return {};
  }
  if (key == keys::extended(15)) {
    moveFocus(d, -1);
    return {};
  }
  if (key == std::string(1, keys::kEnter)) {
    if (f.kind == Kind::kButton) return {DialogStep::Kind::kPressed, d.focus};
    if (f.kind == Kind::kList && !f.items.empty()) return {DialogStep::Kind::kPicked, d.focus};
    const std::size_t button = firstButton(d);
    if (button < d.fields.size()) return {DialogStep::Kind::kPressed, button};
    return {};
  }
  switch (f.kind) {
    case Kind::kText:
      if (key == std::string(1, keys::kBackspace)) {
        if (d.fresh) f.value.clear();
        if (!f.value.empty()) f.value.pop_back();
      } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20) {
        if (d.fresh) f.value.clear();
        if (f.value.size() < kMaxFieldBytes) f.value += key;
      } else if (key != keys::kLeft && key != keys::kRight && key != keys::kEnd) {
        return {};
      }
      d.fresh = false;
      return {};
    case Kind::kCheck:
      if (key == " ") f.checked = !f.checked;
      return {};
    case Kind::kList:
      if (key == keys::kUp || key == keys::kDown || key == keys::kHome || key == keys::kEnd) {
        if (f.items.empty()) return {};
        if (key == keys::kUp && f.selected > 0) --f.selected;
        if (key == keys::kDown && f.selected + 1 < f.items.size()) ++f.selected;
        if (key == keys::kHome) f.selected = 0;
        if (key == keys::kEnd) f.selected = f.items.size() - 1;
        return {};
      }
      break;
    case Kind::kButton:
      if (key == keys::kLeft) moveFocus(d, -1);
      if (key == keys::kRight) moveFocus(d, 1);
      break;
    case Kind::kLabel:
      break;
  }
  // Away from text fields a button's letter presses it.
  if (key.size() == 1) {
    const int letter = std::toupper(static_cast<unsigned char>(key[0]));
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
      if (d.fields[i].kind == Kind::kButton && d.fields[i].hot != 0 &&
          std::toupper(static_cast<unsigned char>(d.fields[i].hot)) == letter) {
        return {DialogStep::Kind::kPressed, i};
      }
    }
  }
  return {};
}

Dialog messageBox(const std::vector<std::string>& lines, const std::vector<std::string>& buttons) {
  Dialog d;
  std::size_t width = 20;
  for (const std::string& l : lines) width = std::max(width, l.size() + 6);
  std::size_t row = 0;
  for (const std::string& b : buttons) row += b.size() + 6;
  width = std::min<std::size_t>(std::max(width, row + 4), machine::kCols - 2);
  d.width = static_cast<int>(width);
  d.height = static_cast<int>(lines.size()) + 5;
  int r = 2;
  for (const std::string& l : lines) {
    DialogField f;
    f.row = r++;
    f.col = (d.width - static_cast<int>(l.size())) / 2;
    f.label = l;
    d.fields.push_back(f);
  }
  int col = (d.width - static_cast<int>(row) + 2) / 2;
  for (const std::string& b : buttons) {
    DialogField f;
    f.kind = Kind::kButton;
    f.row = d.height - 2;
    f.col = col;
    f.label = b;
    f.hot = b[0];
    d.fields.push_back(f);
    col += static_cast<int>(b.size()) + 6;
  }
  d.focus = firstButton(d);
  return d;
}

void drawDialog(machine::Screen& s, const Dialog& d) {
  const int top = boxTop(d);
  const int left = boxLeft(d);
  const int right = left + d.width - 1;
  const int bottom = top + d.height - 1;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      std::uint8_t ch = ' ';
      if (r == top || r == bottom) ch = 0xC4;
      if (c == left || c == right) ch = 0xB3;
      if (r == top && c == left) ch = 0xDA;
      if (r == top && c == right) ch = 0xBF;
      if (r == bottom && c == left) ch = 0xC0;
      if (r == bottom && c == right) ch = 0xD9;
      s.put(r, c, {ch, kBoxAttr});
    }
  }
  if (!d.title.empty()) {
    const std::string t = " " + d.title + " ";
    text(s, top, left + (d.width - static_cast<int>(t.size())) / 2, t, kBoxAttr);
  }
  s.setCursorVisible(false);
  for (std::size_t i = 0; i < d.fields.size(); ++i) {
    const DialogField& f = d.fields[i];
    const bool focused = i == d.focus;
    const int row = top + f.row;
    const int col = left + f.col;
    switch (f.kind) {
      case Kind::kLabel:
        text(s, row, col, f.label, kBoxAttr, right - 1);
        break;
      case Kind::kText: {
        text(s, row, col, f.label, kBoxAttr);
        const int at = col + static_cast<int>(f.label.size()) + 1;
        const std::size_t shown = static_cast<std::size_t>(f.width - 1);
        const std::size_t from = f.value.size() > shown ? f.value.size() - shown : 0;
        text(s, row, at, std::string(static_cast<std::size_t>(f.width), ' '), kFieldAttr);
        text(s, row, at, std::string_view(f.value).substr(from), kFieldAttr);
        if (focused) {
          s.locate(row, at + static_cast<int>(f.value.size() - from));
          s.setCursorVisible(true);
        }
        break;
      }
      case Kind::kCheck:
        text(s, row, col, std::string("[") + (f.checked ? 'X' : ' ') + "] " + f.label,
             focused ? kFocusAttr : kBoxAttr);
        break;
      case Kind::kList: {
        text(s, row - 1, col, f.label, kBoxAttr);
        const std::size_t rows = static_cast<std::size_t>(f.height);
        const std::size_t first = f.selected >= rows ? f.selected - rows + 1 : 0;
        for (std::size_t k = 0; k < rows; ++k) {
          std::string item = first + k < f.items.size() ? f.items[first + k] : "";
          item.resize(static_cast<std::size_t>(f.width), ' ');
          const bool sel = first + k == f.selected && first + k < f.items.size();
          text(s, row + static_cast<int>(k), col, item,
               sel ? (focused ? kSelectedAttr : kFocusAttr) : kFieldAttr);
        }
        break;
      }
      case Kind::kButton:
        text(s, row, col, "< " + f.label + " >", focused ? kFocusAttr : kBoxAttr);
        break;
    }
  }
}

}  // namespace vex::dos::editor
