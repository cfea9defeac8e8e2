// The editing model apart from the screen: moves, tabs, the window's scrolling, selection and
// the memory budget; the menus' and dialogs' keys.
#include "dos/editor/editor.h"

#include <gtest/gtest.h>

#include <string>

#include "dos/editor/dialog.h"
#include "dos/editor/menu.h"
#include "machine/keyboard.h"
#include "machine/modified_keys.h"

namespace vex::dos::editor {
namespace {

namespace keys = machine::keys;

Editor editorWith(std::string_view bytes, std::size_t maxMemory = 1 << 20) {
  Editor e(5, 10, maxMemory);
  e.setDocument(Document::fromBytes(bytes));
  return e;
}

TEST(Editor, MovesKeepTheirColumnAndStayInTheText) {
  struct Case {
    std::string name;
    std::vector<Command> commands;
    Position at;
  };
  const std::string text = "long line here\r\nab\r\nthird line\r\n\tx";
  const Case cases[] = {
      {"down keeps the wanted column over a short line",
       {Command::kEnd, Command::kDown, Command::kDown},
       {2, 10}},
      {"left at a line start goes to the end above", {Command::kDown, Command::kLeft}, {0, 14}},
      {"right at a line end goes below", {Command::kEnd, Command::kRight}, {1, 0}},
      {"up at the top stays", {Command::kUp, Command::kUp}, {0, 0}},
      {"ctrl-end and ctrl-home", {Command::kDocumentEnd}, {3, 2}},
      {"word right", {Command::kWordRight, Command::kWordRight}, {0, 10}},
      {"word left", {Command::kEnd, Command::kWordLeft}, {0, 10}},
      {"page down stops at the last line", {Command::kPageDown, Command::kPageDown}, {3, 0}},
      {"a tab is one byte but eight columns",
       {Command::kDocumentEnd, Command::kUp, Command::kHome, Command::kRight, Command::kRight,
        Command::kDown},
       {3, 0}},
  };
  for (const Case& c : cases) {
    Editor e = editorWith(text);
    for (Command command : c.commands) e.apply(command);
    EXPECT_EQ(e.cursor(), c.at) << c.name;
  }
}

TEST(Editor, TheWindowFollowsTheCursorBothWays) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += std::string(100, 'x');
  Editor e = editorWith(text);
  e.apply(Command::kDocumentEnd);
  EXPECT_EQ(e.topLine(), 16u);     // the last of 5 rows
  EXPECT_EQ(e.leftColumn(), 91u);  // column 100 in the last of 10
  e.apply(Command::kHome);
  EXPECT_EQ(e.leftColumn(), 0u);
  e.apply(Command::kDocumentStart);
  EXPECT_EQ(e.topLine(), 0u);
  e.apply(Command::kScrollDown);
  EXPECT_EQ(e.topLine(), 1u);
  EXPECT_EQ(e.cursor().line, 1u);  // pushed along into the window
}

TEST(Editor, VisualColumnsExpandTabs) {
  EXPECT_EQ(visualColumn("\tab", 1), 8u);
  EXPECT_EQ(visualColumn("a\tb", 2), 8u);
  EXPECT_EQ(visualColumn("abc", 9), 9u);
  EXPECT_EQ(byteAtColumn("\tab", 5), 0u);
  EXPECT_EQ(byteAtColumn("\tab", 9), 2u);
  EXPECT_EQ(byteAtColumn("ab", 30), 2u);
}

TEST(Editor, TabInsertsBlanksToTheNextStop) {
  Editor e = editorWith("abc");
  e.apply(Command::kEnd);
  e.apply(Command::kTab);
  EXPECT_EQ(e.document().toBytes(), "abc     ");
}

TEST(Editor, LeftAndRightCollapseASelectionToItsEnds) {
  Editor e = editorWith("abcdef");
  e.select({0, 1}, {0, 4});
  e.apply(Command::kLeft);
  EXPECT_EQ(e.cursor(), (Position{0, 1}));
  EXPECT_FALSE(e.hasSelection());
  e.select({0, 4}, {0, 1});
  e.apply(Command::kRight);
  EXPECT_EQ(e.cursor(), (Position{0, 4}));
}

TEST(Editor, NothingGrowsPastTheBudget) {
  Editor e = editorWith("abcd", memoryCost(10, 1));
  e.select({0, 0}, {0, 4});
  e.apply(Command::kCopy);
  e.moveTo({0, 4});
  EXPECT_TRUE(e.apply(Command::kPaste));   // 8 bytes
  EXPECT_FALSE(e.apply(Command::kPaste));  // 12 would not fit
  EXPECT_EQ(e.document().toBytes(), "abcdabcd");
  EXPECT_TRUE(e.type('x'));
  EXPECT_TRUE(e.type('y'));
  EXPECT_FALSE(e.type('z'));
  EXPECT_FALSE(e.apply(Command::kEnter));  // a line costs its record too
  EXPECT_EQ(e.document().byteCount(), 10u);
  EXPECT_EQ(e.document().lineCount(), 1u);
}

TEST(Menus, KeysMoveAndPick) {
  struct Case {
    std::string name;
    MenuState start;
    std::vector<std::string> keys;
    bool done;
    Command command;
  };
  const std::string enter(1, keys::kEnter);
  const std::string esc(1, keys::kEsc);
  const Case cases[] = {
      {"a letter drops the bar's menu", {}, {"s", "f"}, true, Command::kFind},
      {"enter drops, down moves", {}, {enter, keys::kDown, enter}, true, Command::kOpen},
      {"up wraps and skips the separator", {0, true, 0}, {keys::kUp, enter}, true, Command::kExit},
      {"down over the separator", {0, true, 3}, {keys::kDown, enter}, true, Command::kExit},
      {"right moves to the next menu", {0, true, 0}, {keys::kRight, enter}, true, Command::kCut},
      {"left wraps to help", {0, true, 0}, {keys::kLeft, enter}, true, Command::kHelpKeys},
      {"an item's letter", {1, true, 0}, {"p"}, true, Command::kPaste},
      {"alt letter in a menu jumps",
       {0, true, 0},
       {keys::alt('o'), enter},
       true,
       Command::kToggleInsert},
      {"esc leaves", {0, true, 0}, {esc}, true, Command::kNone},
      {"f10 leaves", {}, {keys::function(10)}, true, Command::kNone},
      {"other keys wait", {0, true, 0}, {"q", keys::kHome}, false, Command::kNone},
  };
  for (const Case& c : cases) {
    MenuState state = c.start;
    MenuStep step;
    for (const std::string& key : c.keys) step = stepMenu(state, key);
    EXPECT_EQ(step.done, c.done) << c.name;
    EXPECT_EQ(step.command, c.command) << c.name;
  }
}

TEST(Dialogs, FieldsTakeTheirKeys) {
  Dialog d;
  DialogField text;
  text.kind = DialogField::Kind::kText;
  text.value = "old";
  DialogField check;
  check.kind = DialogField::Kind::kCheck;
  DialogField list;
  list.kind = DialogField::Kind::kList;
  list.items = {"A", "B", "C"};
  DialogField ok;
  ok.kind = DialogField::Kind::kButton;
  ok.label = "OK";
  ok.hot = 'O';
  DialogField cancel = ok;
  cancel.label = "Cancel";
  cancel.hot = 'C';
  d.fields = {text, check, list, ok, cancel};
  const std::string tab(1, keys::kTab);

  EXPECT_EQ(stepDialog(d, "n").kind, DialogStep::Kind::kContinue);
  stepDialog(d, "e");
  stepDialog(d, "w");
  stepDialog(d, std::string(1, keys::kBackspace));
  EXPECT_EQ(d.fields[0].value, "ne");  // the first key replaced the old text
  stepDialog(d, "c");                  // a letter in a text field types, presses nothing
  EXPECT_EQ(d.fields[0].value, "nec");
  stepDialog(d, tab);
  stepDialog(d, " ");
  EXPECT_TRUE(d.fields[1].checked);
  stepDialog(d, tab);
  stepDialog(d, keys::kDown);
  stepDialog(d, keys::kDown);
  stepDialog(d, keys::kDown);
  EXPECT_EQ(d.fields[2].selected, 2u);
  DialogStep step = stepDialog(d, std::string(1, keys::kEnter));
  EXPECT_EQ(step.kind, DialogStep::Kind::kPicked);
  EXPECT_EQ(step.field, 2u);
  step = stepDialog(d, "c");  // away from the text field a button's letter presses it
  EXPECT_EQ(step.kind, DialogStep::Kind::kPressed);
  EXPECT_EQ(step.field, 4u);
  focusField(d, 0);
  step = stepDialog(d, std::string(1, keys::kEnter));  // the first button is the default
  EXPECT_EQ(step.field, 3u);
  EXPECT_EQ(stepDialog(d, std::string(1, keys::kEsc)).kind, DialogStep::Kind::kCancelled);
  stepDialog(d, keys::extended(15));  // Shift-Tab goes back round to Cancel
  EXPECT_EQ(d.focus, 4u);
}

TEST(Dialogs, MessageBoxButtonsByLetterAndAllDrawnOnTheScreen) {
  Dialog d = messageBox({"Save changes?"}, {"Yes", "No", "Cancel"});
  const DialogStep step = stepDialog(d, "n");
  EXPECT_EQ(step.kind, DialogStep::Kind::kPressed);
  EXPECT_EQ(d.fields[step.field].label, "No");
  machine::Screen screen;
  drawDialog(screen, d);
  std::string all;
  for (int r = 1; r <= machine::kRows; ++r) {
    for (int c = 1; c <= machine::kCols; ++c) all += static_cast<char>(screen.at(r, c).ch);
  }
  for (const char* shown : {"Save changes?", "< Yes >", "< No >", "< Cancel >"}) {
    EXPECT_NE(all.find(shown), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace vex::dos::editor
