#include "setup/command_options.h"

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

TEST(CommandOptions, RowsFromTheMenu) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}4{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  expectRows(run, {"Command Options", "1. Verify on copy: (1=ON, 0=OFF) 0",
                   "2. Directory List Options", "3. Back to menu", "Option:?", ""});
  EXPECT_EQ(run.screen().cursorRow(), 5);
  EXPECT_EQ(run.screen().cursorColumn(), 10);
}

TEST(CommandOptions, Answers) {
  struct Case {
    const char* keys;
    float verifyOnCopy;
    const char* row1;
  };
  const std::vector<Case> cases = {
      {"{Enter}", 0, "Command Options"},
      {"0{Enter}", 0, "Command Options"},
      {"1.5{Enter}", 0, "Command Options"},  // compared as typed, not rounded
      {"0.9{Enter}", 0, "Command Options"},
      {"4{Enter}", 0, "Command Options"},
      {"1{Enter}", 1, "Command Options"},
      {"1{Enter}1{Enter}", 0, "Command Options"},
      {"2{Enter}", 0, "Letter to change, Esc to exit."},
      {"2.5{Enter}", 0, "Command Options"},
      {"3{Enter}", 0, "SETUP"},
      {"1{Enter}3{Enter}", 1, "SETUP"},
  };
  for (const Case& c : cases) {
    ScreenRun r(c.keys);
    r.from(&CommandOptionsScreen);
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(r.shell.settings.verifyOnCopy, c.verifyOnCopy);
    EXPECT_EQ(r.run.rowText(1), c.row1);
  }
}

TEST(CommandOptions, TheVerifyValueIsShownInTheNumberForm) {
  ScreenRun r("1{Enter}");
  r.from(&CommandOptionsScreen);
  EXPECT_EQ(r.run.rowText(2), "1. Verify on copy: (1=ON, 0=OFF) 1");
  EXPECT_EQ(r.run.rowText(5), "Option:?");
}

TEST(CommandOptions, NotANumberRedoesFromStart) {
  ScreenRun r("two{Enter}");
  r.from(&CommandOptionsScreen);
  expectRows(r.run, {"Option:? two", "Redo from start", "Option:?"}, 5);
}

TEST(DirListOptions, RowsOfTheDefaults) {
  ScreenRun r("");
  r.from(&DirListOptionsScreen);
  expectRows(r.run, {"Letter to change, Esc to exit.", "S]ort by: Name", "Sort O]rder: Ascending",
                     "D]irectories First.", "", "Use P]ages", "", "Don't use B]are Format", "",
                     "Don't Show C]ompress Ratio", "", ""});
  EXPECT_EQ(r.run.screen().cursorRow(), 11);
}

TEST(DirListOptions, RowsOfTheOtherValues) {
  ScreenRun r("");
  core::Settings& s = r.shell.settings;
  s.dirSortName = "Size";
  s.dirOrderSwitch = "-";
  s.dirGroupSwitch = "";
  s.dirPageSwitch = "";
  s.dirCompressSwitch = "/C";
  r.from(&DirListOptionsScreen);
  expectRows(r.run, {"Letter to change, Esc to exit.", "S]ort by: Size", "Sort O]rder: Descending",
                     "D]irectories Not First.", "", "Don't Use P]ages", "",
                     "Don't use B]are Format", "", "Show C]ompress Ratio", ""});
}

TEST(DirListOptions, FormatStates) {
  struct Case {
    const char* format;
    const char* compress;
    std::vector<std::string> rows;  // rows 8 to 11
  };
  const std::vector<Case> cases = {
      {"", "", {"Don't use B]are Format", "", "Don't Show C]ompress Ratio", ""}},
      {"", "/C", {"Don't use B]are Format", "", "Show C]ompress Ratio", ""}},
      {"/B", "", {"Use B]are Format", "Don't Use Wide Screen", "", ""}},
      {"/B", "/C", {"Use B]are Format", "Don't Use Wide Screen", "", ""}},
      {"/W", "/C", {"Use B]are Format", "Use Wide Screen", "", ""}},
      {"/w", "", {"Use B]are Format", "Don't Use Wide Screen", "", ""}},
  };
  for (const Case& c : cases) {
    ScreenRun r("");
    r.shell.settings.dirFormatSwitch = c.format;
    r.shell.settings.dirCompressSwitch = c.compress;
    r.from(&DirListOptionsScreen);
    SCOPED_TRACE(std::string(c.format) + "|" + c.compress);
    expectRows(r.run, c.rows, 8);
    EXPECT_EQ(r.run.screen().cursorRow(), c.format[0] ? 10 : 11);
  }
}

struct SwitchCase {
  const char* keys;
  std::string core::Settings::*field;
  const char* before;
  const char* after;
};

class DirListSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(DirListSwitch, KeyChangesItsOption) {
  const SwitchCase& c = GetParam();
  ScreenRun r(c.keys);
  r.shell.settings.*c.field = c.before;
  r.from(&DirListOptionsScreen);
  EXPECT_EQ(r.shell.settings.*c.field, c.after);
  EXPECT_EQ(r.run.rowText(1), "Letter to change, Esc to exit.");
}

using S = core::Settings;

INSTANTIATE_TEST_SUITE_P(Cycles, DirListSwitch,
                         ::testing::Values(SwitchCase{"s", &S::dirSortName, "Name", "Extension"},
                                           SwitchCase{"S", &S::dirSortName, "Extension", "Date"},
                                           SwitchCase{"s", &S::dirSortName, "Date", "Size"},
                                           SwitchCase{"s", &S::dirSortName, "Size", "Name"},
                                           SwitchCase{"ssss", &S::dirSortName, "Date", "Date"},
                                           SwitchCase{"s", &S::dirSortName, "name", "name"},
                                           SwitchCase{"s", &S::dirSortName, "", ""},
                                           SwitchCase{"b", &S::dirFormatSwitch, "", "/B"},
                                           SwitchCase{"B", &S::dirFormatSwitch, "/B", "/W"},
                                           SwitchCase{"b", &S::dirFormatSwitch, "/W", ""},
                                           SwitchCase{"b", &S::dirFormatSwitch, "/x", "/B"},
                                           SwitchCase{"bbb", &S::dirFormatSwitch, "/W", "/W"}));

INSTANTIATE_TEST_SUITE_P(
    Toggles, DirListSwitch,
    ::testing::Values(
        SwitchCase{"o", &S::dirOrderSwitch, "", "-"}, SwitchCase{"O", &S::dirOrderSwitch, "-", ""},
        SwitchCase{"o", &S::dirOrderSwitch, "x", ""}, SwitchCase{"d", &S::dirGroupSwitch, "", "G"},
        SwitchCase{"d", &S::dirGroupSwitch, "G", ""}, SwitchCase{"d", &S::dirGroupSwitch, "g", ""},
        SwitchCase{"p", &S::dirPageSwitch, "", "/P"}, SwitchCase{"P", &S::dirPageSwitch, "/P", ""},
        SwitchCase{"p", &S::dirPageSwitch, "/p", ""},
        SwitchCase{"c", &S::dirCompressSwitch, "", "/C"},
        SwitchCase{"c", &S::dirCompressSwitch, "/C", ""},
        SwitchCase{"x{F1}{Enter}", &S::dirCompressSwitch, "", ""}));

TEST(DirListOptions, UnknownSwitchValuesShowAsOff) {
  ScreenRun r("");
  r.shell.settings.dirGroupSwitch = "g";
  r.shell.settings.dirPageSwitch = "/p";
  r.from(&DirListOptionsScreen);
  EXPECT_EQ(r.run.rowText(4), "D]irectories Not First.");
  EXPECT_EQ(r.run.rowText(6), "Don't Use P]ages");
}

TEST(DirListOptions, CompressSwitchesWhileHiddenAndShowsAgainWithTheFormatBack) {
  ScreenRun r("c{Snap}b");
  r.shell.settings.dirFormatSwitch = "/W";
  r.from(&DirListOptionsScreen);
  EXPECT_EQ(r.shell.settings.dirCompressSwitch, "/C");
  ASSERT_EQ(r.run.snaps().size(), 1u);
  EXPECT_EQ(r.run.snaps()[0].find("Compress"), std::string::npos);
  EXPECT_EQ(r.run.rowText(8), "Don't use B]are Format");
  EXPECT_EQ(r.run.rowText(10), "Show C]ompress Ratio");
}

TEST(DirListOptions, EscSetsTheSortLetterAndOpensCommandOptions) {
  struct Case {
    const char* name;
    const char* letter;
  };
  for (const Case& c :
       std::vector<Case>{{"Extension", "E"}, {"Size", "S"}, {"name", "n"}, {"", ""}}) {
    ScreenRun r("{Esc}");
    r.shell.settings.dirSortName = c.name;
    r.shell.settings.dirSortLetter = "Q";
    r.from(&DirListOptionsScreen);
    EXPECT_EQ(r.shell.settings.dirSortLetter, c.letter) << c.name;
    EXPECT_EQ(r.run.rowText(1), "Command Options") << c.name;
  }
}

TEST(DirListOptions, TheLetterFollowsOnlyOnEsc) {
  ScreenRun r("s{Snap}{Esc}");
  r.from(&DirListOptionsScreen);
  EXPECT_EQ(r.shell.settings.dirSortName, "Extension");
  EXPECT_EQ(r.shell.settings.dirSortLetter, "E");
}

TEST(DirListOptions, ListingChangesThroughTheMenuAreSaved) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}4{Enter}2{Enter}sob{Esc}3{Enter}8{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  EXPECT_NE(c.read("VEX3/SETUP.DAT")
                .find("\"Extension\",\"E\",\"G\",\"-\"\r\n\"/P\"\r\n"
                      "\"/B\",\"\"\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vex::setup
