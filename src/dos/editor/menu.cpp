#include "dos/editor/menu.h"

#include <cctype>

#include "machine/keyboard.h"
#include "machine/modified_keys.h"

namespace vex::dos::editor {

namespace keys = machine::keys;

const std::vector<Menu>& editorMenus() {
  static const std::vector<Menu> kMenus = {
      {"File",
       3,
       {{"New", 0, Command::kNew, ""},
        {"Open...", 0, Command::kOpen, ""},
        {"Save", 0, Command::kSave, ""},
        {"Save As...", 5, Command::kSaveAs, ""},
        {"", 0, Command::kNone, ""},
        {"Exit", 1, Command::kExit, ""}}},
      {"Edit",
       9,
       {{"Cut", 2, Command::kCut, "Shift+Del"},
        {"Copy", 0, Command::kCopy, "Ctrl+Ins"},
        {"Paste", 0, Command::kPaste, "Shift+Ins"},
        {"Clear", 2, Command::kClear, "Del"}}},
      {"Search",
       15,
       {{"Find...", 0, Command::kFind, ""},
        {"Repeat Last Find", 0, Command::kRepeatFind, "F3"},
        {"Change...", 0, Command::kChange, ""},
        {"Go to Line...", 0, Command::kGoToLine, ""}}},
      {"Options", 23, {{"Insert Mode", 0, Command::kToggleInsert, "Ins"}}},
      {"Help", 75, {{"Keys", 0, Command::kHelpKeys, "F1"}, {"About...", 0, Command::kAbout, ""}}},
  };
  return kMenus;
}

std::optional<std::size_t> menuForLetter(char letter) {
  const auto& menus = editorMenus();
  for (std::size_t i = 0; i < menus.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(menus[i].title[0])) ==
        std::toupper(static_cast<unsigned char>(letter))) {
      return i;
    }
  }
  return std::nullopt;
}

namespace {

void nextItem(MenuState& s, int delta) {
  const auto& items = editorMenus()[s.menu].items;
  const std::size_t n = items.size();
  do {
    s.item = (s.item + (delta < 0 ? n - 1 : 1)) % n;
  } while (items[s.item].label.empty());
}

void drop(MenuState& s, std::size_t menu) {
  s.menu = menu;
  s.dropped = true;
  s.item = 0;
}

}  // namespace

MenuStep stepMenu(MenuState& s, const std::string& key) {
  const auto& menus = editorMenus();
  const std::size_t count = menus.size();
  if (key == std::string(1, keys::kEsc) || key == keys::function(10) || key == keys::kAltF10) {
    return {true, Command::kNone};
  }
  if (key == keys::kLeft || key == keys::kRight) {
    s.menu = (s.menu + (key == keys::kLeft ? count - 1 : 1)) % count;
    s.item = 0;
    return {};
  }
  if (!s.dropped) {
    if (key == keys::kDown || key == std::string(1, keys::kEnter)) drop(s, s.menu);
    char letter = keys::altLetter(key);
    if (key.size() == 1) letter = key[0];
    if (letter != 0) {
      if (auto m = menuForLetter(letter)) drop(s, *m);
    }
    return {};
  }
  if (key == keys::kUp || key == keys::kDown) {
    nextItem(s, key == keys::kUp ? -1 : 1);
    return {};
  }
  const auto& items = menus[s.menu].items;
  if (key == std::string(1, keys::kEnter)) return {true, items[s.item].command};
  if (const char alt = keys::altLetter(key); alt != 0) {
    if (auto m = menuForLetter(alt)) drop(s, *m);
    return {};
  }
  if (key.size() == 1) {
    const int letter = std::toupper(static_cast<unsigned char>(key[0]));
    for (const MenuItem& item : items) {
      if (!item.label.empty() &&
          std::toupper(static_cast<unsigned char>(item.label[item.hot])) == letter) {
        return {true, item.command};
      }
    }
  }
  return {};
}

}  // namespace vex::dos::editor
