// The menu bar and its drop-down menus as data, and the keys that move in them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/editor/commands.h"

namespace vex::dos::editor {

struct MenuItem {
  std::string_view label;  // empty for a separator line
  std::size_t hot = 0;     // the index of the letter that picks the item
  Command command = Command::kNone;
  std::string_view shortcut;  // shown at the right
};

struct Menu {
  std::string_view title;
  int column = 0;  // where the title starts on row 1
  std::vector<MenuItem> items;
};

const std::vector<Menu>& editorMenus();
// The menu whose title starts with the letter (either case), if any.
std::optional<std::size_t> menuForLetter(char letter);

// Where the user is in the menus: a title of the bar, and an item when it is dropped down.
struct MenuState {
  std::size_t menu = 0;
  bool dropped = false;
  std::size_t item = 0;
};

struct MenuStep {
  bool done = false;                 // the menus close
  Command command = Command::kNone;  // what was picked (kNone when left with Esc)
};

// One key in the menus.
MenuStep stepMenu(MenuState& state, const std::string& key);

}  // namespace vex::dos::editor
