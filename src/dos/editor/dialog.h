// Dialog boxes as data: text fields, check boxes, lists and buttons placed in a box, the
// keys that move between them and change them, and their drawing on the cell screen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "machine/screen.h"

namespace vex::dos::editor {

struct DialogField {
  enum class Kind { kLabel, kText, kCheck, kList, kButton };
  Kind kind = Kind::kLabel;
  int row = 0;  // inside the box, from 1 (the top border is row 0)
  int col = 0;  // inside the box, from 2
  int width = 0;
  int height = 1;     // lists
  std::string label;  // a label's text, a check box's or button's name
  std::string value;  // a text field's text
  bool checked = false;
  std::vector<std::string> items;  // a list's entries
  std::size_t selected = 0;
  char hot = 0;  // the letter that presses a button when no text field has the focus
};

struct Dialog {
  std::string title;
  int width = 40;
  int height = 7;
  std::vector<DialogField> fields;
  std::size_t focus = 0;
  bool fresh = true;  // the focused text field's first typed key replaces its text
};

struct DialogStep {
  enum class Kind { kContinue, kPressed, kPicked, kCancelled };
  Kind kind = Kind::kContinue;
  std::size_t field = 0;  // the button pressed or the list picked from
};

// One key in a dialog: Tab and Shift-Tab move the focus, typing edits the focused text field,
// Space toggles a check box, Up and Down move in a list, Enter presses the focused button
// (or picks from the focused list, or else presses the first button), Esc cancels.
DialogStep stepDialog(Dialog& dialog, const std::string& key);

// A box of lines of text with buttons in a row (the first is the default).
Dialog messageBox(const std::vector<std::string>& lines, const std::vector<std::string>& buttons);

// Draws the dialog centred on the screen and places the cursor in a focused text field.
void drawDialog(machine::Screen& screen, const Dialog& dialog);

// Focuses the first field of a kind; for tests and for dialogs that open on a list.
void focusField(Dialog& dialog, std::size_t field);

}  // namespace vex::dos::editor
