// Draws the editor on the 80x25 cell screen: the menu bar, the window with its title, text,
// selection and scroll bars, and the status line with the cursor's line and column.
#pragma once

#include <string>

#include "dos/editor/editor.h"
#include "dos/editor/menu.h"
#include "machine/screen.h"

namespace vex::dos::editor {

// The window's text area: rows 3-23, columns 2-79.
inline constexpr int kTextTop = 3;
inline constexpr int kTextRows = 21;
inline constexpr int kTextLeft = 2;
inline constexpr int kTextColumns = 78;

struct ViewState {
  std::string title;                // the file's name, or "Untitled"
  const MenuState* menu = nullptr;  // set while the menus are in use
  std::string message;              // shown on the status line until the next key
};

// Draws everything and places the cursor (hidden while the menus are in use).
void drawEditor(machine::Screen& screen, const Editor& editor, const ViewState& view);

}  // namespace vex::dos::editor
