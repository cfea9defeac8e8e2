#include "setup/screensaver_options.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "setup/setup_menu.h"
#include "support/screen_run.h"
#include "support/shell_fixture.h"

namespace vex::setup {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

using vex::testing::expectRows;
using vex::testing::ScreenRun;

TEST(ScreensaverOptions, ClassicLayoutFromTheMenu) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}2{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  expectRows(run, {
                      "Screensaver Options",
                      "",
                      "U]se: Classic",
                      "",
                      "D]elay: 60",
                      "T]ext to be printed:",
                      "VEX 3.0a",
                      "S]peed: 10",
                      "C]olor of text: Random",
                      "",
                      "Esc to Exit.",
                      "",
                      "",
                  });
}

TEST(ScreensaverOptions, AFixedColourAndFractionsAreShownAsNumbers) {
  ScreenRun r("");
  r.shell.settings.screensaverColor = 7;
  r.shell.settings.screensaverDelay = 12.5f;
  r.shell.settings.screensaverSpeed = 0.5f;
  r.from(&ScreensaverOptionsScreen);
  EXPECT_EQ(r.run.rowText(5), "D]elay: 12.5");
  EXPECT_EQ(r.run.rowText(8), "S]peed: .5");
  EXPECT_EQ(r.run.rowText(9), "C]olor of text: 7");
}

TEST(ScreensaverOptions, FileLayoutHasNoEscLine) {
  ScreenRun r("");
  r.shell.settings.screensaverKind = 1;
  r.shell.settings.screensaverText = "C:\\SAVER.EXE";
  r.from(&ScreensaverOptionsScreen);
  expectRows(r.run, {"Screensaver Options", "", "U]se: File", "", "F]ile name:C:\\SAVER.EXE", "",
                     "", "", "", "", "", ""});
}

// The questions stand on the row after the layout.
TEST(ScreensaverOptions, QuestionRows) {
  struct Case {
    const char* keys;
    float kind;
    std::vector<std::string> rows;
    int first;
  };
  const std::vector<Case> cases = {
      {"d", 0, {"Give delay after screensaver activates in seconds(10-600)?"}, 13},
      {"t",
       0,
       {"Give text to appear in screen: (Length max. 255 letters, empty to quit.)", "?"},
       13},
      {"s", 0, {"Give speed for text appearing to screen (1-100 hundreths of second.)?"}, 13},
      {"f", 1, {"Give file name to use as screensaver", "?"}, 6},
  };
  for (const Case& c : cases) {
    ScreenRun r(c.keys);
    r.shell.settings.screensaverKind = c.kind;
    r.from(&ScreensaverOptionsScreen);
    SCOPED_TRACE(c.keys);
    expectRows(r.run, c.rows, c.first);
    EXPECT_EQ(r.run.screen().cursorRow(), c.first + static_cast<int>(c.rows.size()) - 1);
    EXPECT_EQ(r.run.screen().cursorColumn(),
              static_cast<int>(c.rows.back().size()) + 2);  // behind "? "
  }
}

struct ValueCase {
  const char* keys;
  float core::Settings::*field;
  float before;
  float after;
};

class ScreensaverValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ScreensaverValue, InRangeAsTypedOtherwiseDropped) {
  const ValueCase& c = GetParam();
  ScreenRun r(c.keys);
  r.shell.settings.*c.field = c.before;
  EXPECT_EQ(r.from(&ScreensaverOptionsScreen), 3);
  EXPECT_EQ(r.shell.settings.*c.field, c.after);
  EXPECT_EQ(r.run.rowText(1), "Screensaver Options");  // drawn again
}

using S = core::Settings;

INSTANTIATE_TEST_SUITE_P(Delay, ScreensaverValue,
                         ::testing::Values(ValueCase{"d10{Enter}", &S::screensaverDelay, 60, 10},
                                           ValueCase{"d600{Enter}", &S::screensaverDelay, 60, 600},
                                           ValueCase{"D12.5{Enter}", &S::screensaverDelay, 60,
                                                     12.5f},
                                           ValueCase{"d9.9{Enter}", &S::screensaverDelay, 60, 60},
                                           ValueCase{"d600.5{Enter}", &S::screensaverDelay, 60, 60},
                                           ValueCase{"d{Enter}", &S::screensaverDelay, 60, 60},
                                           ValueCase{"d-20{Enter}", &S::screensaverDelay, 60, 60}));

INSTANTIATE_TEST_SUITE_P(Speed, ScreensaverValue,
                         ::testing::Values(ValueCase{"s1{Enter}", &S::screensaverSpeed, 10, 1},
                                           ValueCase{"S100{Enter}", &S::screensaverSpeed, 10, 100},
                                           ValueCase{"s0{Enter}", &S::screensaverSpeed, 10, 10},
                                           ValueCase{"s101{Enter}", &S::screensaverSpeed, 10, 10},
                                           ValueCase{"s0.5{Enter}", &S::screensaverSpeed, 10, 10}));

INSTANTIATE_TEST_SUITE_P(Colour, ScreensaverValue,
                         ::testing::Values(ValueCase{"c99{Enter}", &S::screensaverColor, 7, 99},
                                           ValueCase{"C1{Enter}", &S::screensaverColor, 7, 1},
                                           ValueCase{"c15{Enter}", &S::screensaverColor, 7, 15},
                                           ValueCase{"c2.5{Enter}", &S::screensaverColor, 7, 2.5f},
                                           ValueCase{"c0{Enter}", &S::screensaverColor, 7, 7},
                                           ValueCase{"c16{Enter}", &S::screensaverColor, 7, 7},
                                           ValueCase{"c98{Enter}", &S::screensaverColor, 7, 7},
                                           ValueCase{"c99.5{Enter}", &S::screensaverColor, 7, 7}));

INSTANTIATE_TEST_SUITE_P(Kind, ScreensaverValue,
                         ::testing::Values(ValueCase{"u", &S::screensaverKind, 0, 1},
                                           ValueCase{"U", &S::screensaverKind, 1, 0},
                                           ValueCase{"uu", &S::screensaverKind, 0, 0}));

// In the File layout the Classic keys only redraw.
INSTANTIATE_TEST_SUITE_P(FileLayoutIgnoresClassicKeys, ScreensaverValue,
                         ::testing::Values(ValueCase{"ud20{Enter}", &S::screensaverDelay, 60, 60},
                                           ValueCase{"us20{Enter}", &S::screensaverSpeed, 10, 10},
                                           ValueCase{"uc5{Enter}", &S::screensaverColor, 99, 99}));

TEST(ScreensaverOptions, ColourRandomIsShownAsAWord) {
  ScreenRun r("c99{Enter}");
  r.shell.settings.screensaverColor = 3;
  r.from(&ScreensaverOptionsScreen);
  EXPECT_EQ(r.run.rowText(9), "C]olor of text: Random");
}

TEST(ScreensaverOptions, TextAnswers) {
  struct Case {
    const char* keys;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"tHello there{Enter}", "Hello there"},
      {"T  padded  {Enter}", "padded"},
      {"t{Enter}", "VEX 3.0a"},
      {"t\"Hello, world\"{Enter}", "Hello, world"},
      {"tHello, world{Enter}Hi{Enter}", "Hi"},  // redo from start first
      // The files cannot hold a double quote inside a text: it is kept as a single quote.
      {"tsay \"hi\"{Enter}", "say 'hi'"},
      {"uf\"C:\\SAVE.EXE\"{Enter}", "C:\\SAVE.EXE"},
      {"ufC:\\SAVE.EXE /x\"y{Enter}", "C:\\SAVE.EXE /x'y"},
      {"uf{Enter}", "VEX 3.0a"},
  };
  for (const Case& c : cases) {
    ScreenRun r(c.keys);
    r.from(&ScreensaverOptionsScreen);
    EXPECT_EQ(r.shell.settings.screensaverText, c.stored) << c.keys;
    EXPECT_EQ(r.run.rowText(1), "Screensaver Options") << c.keys;
  }
}

TEST(ScreensaverOptions, ACommaInAnUnquotedTextRedoesFromStart) {
  ScreenRun r("tHello, world{Enter}");
  r.from(&ScreensaverOptionsScreen);
  expectRows(r.run,
             {"Give text to appear in screen: (Length max. 255 letters, empty to quit.)",
              "? Hello, world", "Redo from start", "?"},
             13);
}

TEST(ScreensaverOptions, AFileNameShowsAsTheClassicTextAfterSwitchingBack) {
  ScreenRun r("ufC:\\SAVE.EXE{Enter}u");
  r.from(&ScreensaverOptionsScreen);
  EXPECT_EQ(r.run.rowText(3), "U]se: Classic");
  EXPECT_EQ(r.run.rowText(7), "C:\\SAVE.EXE");
}

TEST(ScreensaverOptions, EscOpensTheMenuInBothLayouts) {
  for (const char* keys : {"{Esc}", "u{Esc}"}) {
    ScreenRun r(keys);
    r.from(&ScreensaverOptionsScreen);
    EXPECT_EQ(r.run.rowText(1), "SETUP") << keys;
  }
}

TEST(ScreensaverOptions, OtherKeysOnlyRedraw) {
  for (const char* keys : {"x", "{F1}", "{Left}", "{Enter}", " ", "1"}) {
    ScreenRun r(std::string(keys) + "{Snap}");
    r.from(&ScreensaverOptionsScreen);
    EXPECT_EQ(r.run.rowText(1), "Screensaver Options") << keys;
    EXPECT_EQ(r.run.rowText(13), "") << keys;
    EXPECT_EQ(r.run.screen().cursorRow(), 13) << keys;
  }
}

TEST(ColorChoice, SamplesInTheirColoursThenTheQuestionInColour15) {
  ScreenRun r("");
  r.from(&ColorChoiceScreen);
  const int columns[] = {1, 15, 29, 43, 57};
  for (int n = 1; n <= 15; ++n) {
    const int row = (n - 1) / 5 + 1;
    const int col = columns[(n - 1) % 5];
    const std::string sample = "Color " + std::to_string(n) + " ";
    SCOPED_TRACE(sample);
    EXPECT_EQ(r.run.row(row).substr(col - 1, sample.size() + 1), sample + " ");
    for (std::size_t i = 0; i < sample.size(); ++i) {
      EXPECT_EQ(r.run.attrAt(row, col + static_cast<int>(i)), n);  // on black
    }
  }
  EXPECT_EQ(r.run.rowText(1), "Color 1       Color 2       Color 3       Color 4       Color 5");
  EXPECT_EQ(r.run.rowText(3), "Color 11      Color 12      Color 13      Color 14      Color 15");
  const std::string question = "Give color of text: (1-15, 99 for random color)? ";
  EXPECT_EQ(r.run.row(4).substr(0, question.size()), question);
  for (int col = 1; col <= static_cast<int>(question.size()); ++col) {
    EXPECT_EQ(r.run.attrAt(4, col), 0x0F) << col;
  }
  EXPECT_EQ(r.run.screen().cursorRow(), 4);
  EXPECT_EQ(r.run.screen().cursorColumn(), static_cast<int>(question.size()) + 1);
}

TEST(ColorChoice, TheAnswerTypedAndTheScreensaverOptionsInColour15) {
  ScreenRun r("12{Enter}");
  r.from(&ColorChoiceScreen);
  EXPECT_EQ(r.shell.settings.screensaverColor, 12);
  EXPECT_EQ(r.run.rowText(9), "C]olor of text: 12");
  EXPECT_EQ(r.run.attrAt(1, 1), 0x0F);
  EXPECT_EQ(r.run.attrAt(9, 1), 0x0F);
}

TEST(DisplayOptions, RowsAndTheSwitch) {
  struct Case {
    const char* keys;
    float waitForKey;
    const char* row1;
    const char* row3;
  };
  const std::vector<Case> cases = {
      {"", 1, "Display Options", "W]ait for key after execution: Yes"},
      {"w", 0, "Display Options", "W]ait for key after execution: No"},
      {"wW", 1, "Display Options", "W]ait for key after execution: Yes"},
      {"x{F1}", 1, "Display Options", "W]ait for key after execution: Yes"},
      {"w{Esc}", 0, "SETUP", "1. Level of security"},
  };
  for (const Case& c : cases) {
    ScreenRun r(c.keys);
    r.from(&DisplayOptionsScreen);
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(r.shell.settings.waitForKey, c.waitForKey);
    EXPECT_EQ(r.run.rowText(1), c.row1);
    EXPECT_EQ(r.run.rowText(3), c.row3);
    if (std::string(c.row1) == "Display Options") {
      EXPECT_EQ(r.run.rowText(2), "");
    }
  }
}

TEST(DisplayOptions, FromTheMenuAndBack) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}3{Enter}w{Esc}8{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  EXPECT_EQ(run.rowText(13), "VEX>_");
  EXPECT_NE(c.read("VEX3/SETUP.DAT").find("\r\n0\r\n0\r\n0\r\n\"Name\""), std::string::npos);
}

}  // namespace
}  // namespace vex::setup
