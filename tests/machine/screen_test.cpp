#include "machine/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace vex::machine {
namespace {

// The bytes of a row, trailing blanks cut.
std::string rowText(const Screen& screen, int row) {
  std::string text;
  for (int col = 1; col <= kCols; ++col) text += static_cast<char>(screen.at(row, col).ch);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

struct Cursor {
  int row;
  int col;
  bool operator==(const Cursor&) const = default;
};

Cursor cursorOf(const Screen& screen) { return {screen.cursorRow(), screen.cursorColumn()}; }

std::ostream& operator<<(std::ostream& os, const Cursor& c) {
  return os << "(" << c.row << "," << c.col << ")";
}

TEST(ScreenPrint, JoinedTextFollowsOn) {
  Screen screen;
  screen.printText("AB");
  screen.printText("CD");
  EXPECT_EQ(rowText(screen, 1), "ABCD");
  EXPECT_EQ(cursorOf(screen), (Cursor{1, 5}));
}

TEST(ScreenPrint, EveryByteIsAGlyph) {
  Screen screen;
  screen.printText(std::string("\x07\r\n\t\x08\0", 6));
  EXPECT_EQ(rowText(screen, 1), std::string("\x07\r\n\t\x08\0", 6));
  EXPECT_EQ(cursorOf(screen), (Cursor{1, 7}));
}

TEST(ScreenPrint, ZonesFitFiveSamplesARow) {
  Screen screen;
  for (int k = 1; k <= 10; ++k) {
    screen.printText("Color " + std::to_string(k) + " ");
    screen.zone();
  }
  for (int row = 1; row <= 2; ++row) {
    const int first = row == 1 ? 1 : 6;
    for (int i = 0; i < 5; ++i) {
      const int col = 1 + 14 * i;
      const std::string sample = "Color " + std::to_string(first + i);
      std::string shown;
      for (std::size_t j = 0; j < sample.size(); ++j) {
        shown += static_cast<char>(screen.at(row, col + static_cast<int>(j)).ch);
      }
      EXPECT_EQ(shown, sample) << "row " << row << " column " << col;
    }
  }
  EXPECT_EQ(cursorOf(screen), (Cursor{3, 1}));
}

TEST(ScreenPrint, ZoneFromEveryColumn) {
  struct Case {
    int fromCol;
    Cursor to;
  };
  const Case cases[] = {
      {1, {5, 15}},  {2, {5, 15}}, {14, {5, 15}}, {15, {5, 29}},
      {56, {5, 57}}, {57, {6, 1}}, {70, {6, 1}},  {80, {6, 1}},
  };
  for (const auto& c : cases) {
    Screen screen;
    screen.locate(5, c.fromCol);
    screen.zone();
    EXPECT_EQ(cursorOf(screen), c.to) << "from column " << c.fromCol;
  }
}

TEST(ScreenPrint, ZoneAfterAFullRowGoesToTheNextRow) {
  Screen screen;
  screen.printText(std::string(80, 'x'));
  screen.zone();
  EXPECT_EQ(cursorOf(screen), (Cursor{2, 1}));
}

TEST(ScreenPrint, WrapsPastColumn80) {
  Screen screen;
  screen.locate(1, 79);
  screen.printText("XYZ");
  EXPECT_EQ(screen.at(1, 79).ch, 'X');
  EXPECT_EQ(screen.at(1, 80).ch, 'Y');
  EXPECT_EQ(rowText(screen, 2), "Z");
  EXPECT_EQ(cursorOf(screen), (Cursor{2, 2}));
}

TEST(ScreenPrint, AFullRowLeavesTheCursorPendingAtItsEnd) {
  Screen screen;
  screen.printText(std::string(80, 'x'));
  EXPECT_TRUE(screen.cursorPastEnd());
  EXPECT_EQ(cursorOf(screen), (Cursor{1, 80}));
  EXPECT_EQ(rowText(screen, 2), "");
  screen.printText("y");
  EXPECT_FALSE(screen.cursorPastEnd());
  EXPECT_EQ(rowText(screen, 2), "y");
}

TEST(ScreenPrint, AFullRowThenLineEndAddsNoBlankRow) {
  Screen screen;
  screen.printText(std::string(80, 'x'));
  screen.lineEnd();
  screen.printText("next");
  EXPECT_EQ(rowText(screen, 2), "next");
}

TEST(ScreenPrint, WrappingOnRow25Scrolls) {
  Screen screen;
  screen.printText("top");
  screen.locate(25, 80);
  screen.printText("AB");
  EXPECT_EQ(screen.at(24, 80).ch, 'A');
  EXPECT_EQ(rowText(screen, 25), "B");
  EXPECT_EQ(rowText(screen, 1), "");
  EXPECT_EQ(cursorOf(screen), (Cursor{25, 2}));
}

TEST(ScreenPrint, LineEnd) {
  Screen screen;
  screen.locate(3, 10);
  screen.lineEnd();
  EXPECT_EQ(cursorOf(screen), (Cursor{4, 1}));
}

TEST(ScreenPrint, LineEndOnRow25ScrollsOneRow) {
  Screen screen;
  for (int row = 1; row <= kRows; ++row) {
    screen.locate(row, 1);
    screen.printText("row " + std::to_string(row));
  }
  screen.setColors(7, 1);
  screen.locate(25, 5);
  screen.lineEnd();
  EXPECT_EQ(rowText(screen, 1), "row 2");
  EXPECT_EQ(rowText(screen, 24), "row 25");
  EXPECT_EQ(rowText(screen, 25), "");
  EXPECT_EQ(screen.at(25, 1).attr, 0x17) << "the new row takes the current background";
  EXPECT_EQ(screen.at(24, 1).attr, 0x07) << "the old rows keep their colours";
  EXPECT_EQ(cursorOf(screen), (Cursor{25, 1}));
}

TEST(ScreenPrint, ColoursGoIntoTheCells) {
  Screen screen;
  screen.setColors(14, 1);
  EXPECT_EQ(screen.attribute(), 0x1E);
  screen.printText("a");
  screen.setForeground(4);
  screen.printText("b");
  EXPECT_EQ(screen.at(1, 1).attr, 0x1E);
  EXPECT_EQ(screen.at(1, 2).attr, 0x14);
}

TEST(ScreenPrint, ClearBlanksInTheBackgroundAndHomesTheCursor) {
  Screen screen;
  screen.printText("junk");
  screen.setColors(15, 4);
  screen.clear();
  for (int row = 1; row <= kRows; ++row) {
    for (int col = 1; col <= kCols; ++col) {
      ASSERT_EQ(screen.at(row, col), (Cell{' ', 0x4F})) << row << "," << col;
    }
  }
  EXPECT_EQ(cursorOf(screen), (Cursor{1, 1}));
}

TEST(ScreenConsole, ControlBytes) {
  struct Case {
    const char* name;
    Cursor start;
    std::string bytes;
    int row;           // the row to look at
    std::string text;  // what it shows
    Cursor end;
  };
  const Case cases[] = {
      {"carriage return", {1, 1}, "AB\rC", 1, "CB", {1, 2}},
      {"line feed alone starts the next line", {1, 1}, "A\nB", 2, "B", {2, 2}},
      {"a line feed at the edge makes no empty row", {1, 80}, "A\nB", 2, "B", {2, 2}},
      {"cr lf", {1, 1}, "A\r\nB", 2, "B", {2, 2}},
      {"tab to the next stop of 8", {1, 1}, "\tX", 1, "        X", {1, 10}},
      {"tab from a stop", {1, 9}, "\tX", 1, "                X", {1, 18}},
      {"backspace moves back only", {1, 1}, "AB\bC", 1, "AC", {1, 3}},
      {"backspace at column 1", {1, 1}, "\bA", 1, "A", {1, 2}},
      {"bell draws nothing", {1, 1}, "A\007B", 1, "AB", {1, 3}},
      {"other controls are glyphs", {1, 1}, "\x01\x1b", 1, "\x01\x1b", {1, 3}},
      {"text wraps", {1, 79}, "ABC", 2, "C", {2, 2}},
      {"tab near the end stops at the edge", {1, 78}, "\tX", 2, "X", {2, 2}},
  };
  for (const auto& c : cases) {
    Screen screen;
    screen.locate(c.start.row, c.start.col);
    screen.writeConsole(c.bytes);
    EXPECT_EQ(rowText(screen, c.row), c.text) << c.name;
    EXPECT_EQ(cursorOf(screen), c.end) << c.name;
  }
}

TEST(ScreenConsole, LineFeedOnRow25Scrolls) {
  Screen screen;
  screen.printText("first");
  screen.locate(25, 1);
  screen.writeConsole("last\r\n");
  EXPECT_EQ(rowText(screen, 1), "");
  EXPECT_EQ(rowText(screen, 24), "last");
  EXPECT_EQ(cursorOf(screen), (Cursor{25, 1}));
}

TEST(ScreenDamage, OnlyChangedRowsAreDirty) {
  Screen screen;
  EXPECT_TRUE(screen.anyDirty()) << "a new screen has never been shown";
  screen.clearDamage();
  EXPECT_FALSE(screen.anyDirty());

  screen.put(3, 5, screen.at(3, 5));
  EXPECT_FALSE(screen.anyDirty()) << "writing what is there already changes nothing";

  screen.locate(7, 1);
  screen.printText("x");
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(screen.rowDirty(row), row == 7) << row;

  screen.clearDamage();
  screen.locate(25, 1);
  screen.lineEnd();
  for (int row = 1; row <= kRows; ++row) EXPECT_TRUE(screen.rowDirty(row)) << row;
}

TEST(ScreenDamage, ColourChangeAloneIsDamage) {
  Screen screen;
  screen.clearDamage();
  screen.put(2, 2, Cell{' ', 0x17});
  EXPECT_TRUE(screen.rowDirty(2));
}

}  // namespace
}  // namespace vex::machine
