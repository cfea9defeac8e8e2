// Line input on the cell screen: the text and cursor of a line being typed (shared by every
// line input), its drawing, and DOS's keyboard line editor with its template, history and
// name completion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fs/file_system.h"
#include "dos/line_history.h"
#include "machine/keyboard.h"
#include "machine/screen.h"

namespace vex::dos {

// The bytes of a line being typed and the cursor among them.
class LineBuffer {
 public:
  explicit LineBuffer(std::size_t maxLength) : max_(maxLength) {}

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  std::size_t maxLength() const { return max_; }

  // Puts a byte at the cursor, inserted or over the byte there; false when the line is full.
  bool type(char c, bool overwrite = false);
  void erasePrevious();
  void eraseAtCursor();
  void left() { cursor_ -= cursor_ > 0 ? 1 : 0; }
  void right() { cursor_ += cursor_ < text_.size() ? 1 : 0; }
  void home() { cursor_ = 0; }
  void end() { cursor_ = text_.size(); }
  void clear();
  // The whole line (cut to the limit), the cursor at its end.
  void assign(std::string_view text);
  // Replaces [from, cursor) with the text (cut to the limit), the cursor after it.
  void replaceBeforeCursor(std::size_t from, std::string_view with);

 private:
  std::string text_;
  std::size_t cursor_ = 0;
  std::size_t max_;
};

// Draws a line from the cell where it began, one glyph a byte; blanks what the previous
// drawing used beyond it and follows its start when the screen scrolls.
class LineView {
 public:
  // Starts at the screen's cursor (on the next row when it is past column 80).
  explicit LineView(machine::Screen& screen);
  void draw(std::string_view shown, std::size_t cursorAt);
  // Puts the screen's cursor on cell `at` of the line.
  void place(std::size_t at);
  int startRow() const { return startRow_; }
  int startColumn() const { return startCol_; }

 private:
  machine::Screen* screen_;
  int startRow_;
  int startCol_;
  std::size_t drawn_ = 0;
};

// DOS's keyboard line editor. Left/Right, Home/End, Backspace/Delete, Insert (insert or
// overwrite, the cursor's shape says which), Esc clears, F1/F3/Right copy from the template
// (the previous line), F6 or Ctrl-Z put ^Z, Ctrl-C throws CtrlBreak after "^C". With a history:
// Up/Down recall, F7 lists, Shift+PgUp/PgDn page through the scrollback. With files: Tab
// completes the name in the current word, again for the next match.
class LineEditor {
 public:
  struct Services {
    machine::Screen& screen;
    machine::Keyboard& keyboard;
    std::string& lineTemplate;
    LineHistory* history = nullptr;
    const FileSystem* files = nullptr;
  };
  LineEditor(Services services, std::size_t maxLength);
  // Reads a line with echo; the line ends with CR LF on the screen.
  std::string read();

 private:
  void redraw();
  void copyFromTemplate(std::size_t upTo);
  void recall(int step);
  void listHistory();
  void complete();
  // Shift+PgUp: pages back through the rows that scrolled off the screen until a key other
  // than Shift+PgUp/PgDn (returned, to be handled) or paging back down to the live screen ("").
  std::string browseScrollback();
  // The line as the screen shows it: control bytes as ^X, tabs to the next stop.
  std::string shown(std::vector<std::size_t>* cellOf) const;

  Services s_;
  LineBuffer line_;
  LineView view_;
  bool overwrite_ = true;
  std::size_t recalled_ = 0;  // history position: size() means the new line
  // Tab's cycle through the matches of one word.
  bool completing_ = false;
  std::size_t wordStart_ = 0;
  std::vector<std::string> matches_;
  std::size_t match_ = 0;
};

}  // namespace vex::dos
