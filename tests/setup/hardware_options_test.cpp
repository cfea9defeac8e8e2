#include "setup/hardware_options.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "setup/setup_menu.h"
#include "support/screen_run.h"
#include "support/shell_fixture.h"

namespace vex::setup {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

// The drive screens start from two described drives.
struct ScreenRun : vex::testing::ScreenRun {
  using vex::testing::ScreenRun::ScreenRun;
  void twoDrives() {
    core::Settings& s = shell.settings;
    s.floppyCount = 2;
    s.floppyName[1] = "A";
    s.floppyType[1] = "3,5";
    s.floppySizeKb[1] = 1440;
    s.floppyName[2] = "B";
    s.floppyType[2] = "5,2";
    s.floppySizeKb[2] = 1200;
  }
};

using vex::testing::expectRows;

TEST(HardwareOptions, NoDrivesFromTheMenu) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}5{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  expectRows(run,
             {"Hardware Options. Press ESC to exit", "", "F]loppy Disk Drives: 0", "", "", ""});
  EXPECT_EQ(run.screen().cursorRow(), 6);
}

TEST(HardwareOptions, DriveBlocks) {
  ScreenRun r("");
  r.twoDrives();
  r.from(&HardwareOptionsScreen);
  expectRows(r.run, {"Hardware Options. Press ESC to exit", "", "F]loppy Disk Drives: 2", "",
                     "Floppy Drive 1 ]", "Name: A", "Type: 3,5", "Size(KB): 1440",
                     "Floppy Drive 2 ]", "Name: B", "Type: 5,2", "Size(KB): 1200", "", ""});
  EXPECT_EQ(r.run.screen().cursorRow(), 14);
}

TEST(HardwareOptions, CountsAndTheKeysThatOpenADrive) {
  struct Case {
    float count;
    const char* keys;
    const char* row1;
    int drive;  // the drive opened, 0 when none
  };
  const std::vector<Case> cases = {
      {2, "1", "Options for Floppy Drive  1", 1},
      {2, "2", "Options for Floppy Drive  2", 2},
      {2, "3", "Hardware Options. Press ESC to exit", 0},
      {2, "0", "Hardware Options. Press ESC to exit", 0},
      {2.5f, "2", "Options for Floppy Drive  2", 2},
      {2.5f, "3", "Hardware Options. Press ESC to exit", 0},
      {0, "1", "Hardware Options. Press ESC to exit", 0},
      {-1, "1", "Hardware Options. Press ESC to exit", 0},
      {10, "9", "Options for Floppy Drive  9", 9},
      {12, "9", "Options for Floppy Drive  9", 9},
      {2, "x", "Hardware Options. Press ESC to exit", 0},
      {2, "{F1}", "Hardware Options. Press ESC to exit", 0},
      {2, "{Esc}", "SETUP", 0},
  };
  for (const Case& c : cases) {
    ScreenRun r(c.keys);
    r.twoDrives();
    r.shell.settings.floppyCount = c.count;
    r.shell.floppyDrive = 0;
    r.from(&HardwareOptionsScreen);
    SCOPED_TRACE(std::to_string(c.count) + " " + c.keys);
    EXPECT_EQ(r.run.rowText(1), c.row1);
    EXPECT_EQ(r.shell.floppyDrive, c.drive);
  }
}

TEST(HardwareOptions, AFractionListsTheWholePart) {
  ScreenRun r("");
  r.twoDrives();
  r.shell.settings.floppyCount = 2.5f;
  r.from(&HardwareOptionsScreen);
  EXPECT_EQ(r.run.rowText(3), "F]loppy Disk Drives: 2.5");
  EXPECT_EQ(r.run.rowText(9), "Floppy Drive 2 ]");
  EXPECT_EQ(r.run.rowText(13), "");
}

TEST(HardwareOptions, TenDrivesScrollAndDriveTenIsListed) {
  ScreenRun r("");
  r.shell.settings.floppyCount = 10;
  r.from(&HardwareOptionsScreen);
  // Header (4) + 40 rows of blocks + the empty row + the cursor row: scrolled by 21 rows.
  EXPECT_EQ(r.run.rowText(20), "Floppy Drive 10 ]");
  EXPECT_EQ(r.run.rowText(23), "Size(KB): 0");
  EXPECT_EQ(r.run.rowText(24), "");
}

// The count is kept as typed, but the record has room for ten drives.
TEST(HardwareOptions, ACountAboveTenListsTenDrives) {
  ScreenRun r("");
  r.shell.settings.floppyCount = 12;
  r.from(&HardwareOptionsScreen);
  EXPECT_EQ(r.run.text().find("Floppy Drive 11"), std::string::npos);
  EXPECT_EQ(r.run.rowText(20), "Floppy Drive 10 ]");
  EXPECT_EQ(r.run.rowText(24), "");
}

TEST(HardwareOptions, TheCountQuestionTakesAnyNumber) {
  struct Case {
    const char* typed;
    float stored;
    const char* row3;  // nullptr where ten blocks scroll the header away
  };
  const std::vector<Case> cases = {
      {"3", 3, "F]loppy Disk Drives: 3"}, {"2.5", 2.5f, "F]loppy Disk Drives: 2.5"},
      {"0", 0, "F]loppy Disk Drives: 0"}, {"-3", -3, "F]loppy Disk Drives:-3"},
      {"", 0, "F]loppy Disk Drives: 0"},  {"12", 12, nullptr},
      {"1E+20", 1e20f, nullptr},
  };
  for (const Case& c : cases) {
    ScreenRun r(std::string("f") + c.typed + "{Enter}");
    r.from(&HardwareOptionsScreen);
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(r.shell.settings.floppyCount, c.stored);
    if (c.row3 != nullptr) {
      EXPECT_EQ(r.run.rowText(1), "Hardware Options. Press ESC to exit");
      EXPECT_EQ(r.run.rowText(3), c.row3);
    } else {
      EXPECT_EQ(r.run.rowText(20), "Floppy Drive 10 ]");
    }
  }
}

TEST(HardwareOptions, TheCountQuestionRow) {
  ScreenRun r("F");
  r.from(&HardwareOptionsScreen);
  EXPECT_EQ(r.run.rowText(6), "How many Floppy drives do you have?");
  EXPECT_EQ(r.run.screen().cursorColumn(), 37);
}

TEST(FloppyDrive, Rows) {
  ScreenRun r("");
  r.twoDrives();
  r.shell.floppyDrive = 1;
  r.from(&FloppyDriveScreen);
  expectRows(r.run, {"Options for Floppy Drive  1", "", "N]ame:A", "T]ype:3,5", "S]ize(KB): 1440",
                     "", "Esc to exit", ""});
  EXPECT_EQ(r.run.screen().cursorRow(), 8);
}

struct DriveCase {
  const char* keys;
  const char* name;
  const char* type;
  float size;
};

class FloppyDriveAnswer : public ::testing::TestWithParam<DriveCase> {};

TEST_P(FloppyDriveAnswer, StoredOrDropped) {
  const DriveCase& c = GetParam();
  ScreenRun r(c.keys);
  r.twoDrives();
  r.shell.floppyDrive = 2;
  r.from(&FloppyDriveScreen);
  EXPECT_EQ(r.shell.settings.floppyName[2], c.name);
  EXPECT_EQ(r.shell.settings.floppyType[2], c.type);
  EXPECT_EQ(r.shell.settings.floppySizeKb[2], c.size);
  EXPECT_EQ(r.run.rowText(1), "Options for Floppy Drive  2");
  EXPECT_EQ(r.shell.settings.floppyName[1], "A");  // only drive 2 changes
}

INSTANTIATE_TEST_SUITE_P(Name, FloppyDriveAnswer,
                         ::testing::Values(DriveCase{"na{Enter}", "A", "5,2", 1200},
                                           DriveCase{"Nz{Enter}", "Z", "5,2", 1200},
                                           DriveCase{"n  c  {Enter}", "C", "5,2", 1200},
                                           DriveCase{"n1{Enter}", "1", "5,2", 1200},
                                           DriveCase{"nab{Enter}", "B", "5,2", 1200},
                                           DriveCase{"n{Enter}", "B", "5,2", 1200},
                                           DriveCase{"n\"\"{Enter}", "B", "5,2", 1200}));

INSTANTIATE_TEST_SUITE_P(Type, FloppyDriveAnswer,
                         ::testing::Values(DriveCase{"t3,5{Enter}", "B", "3,5", 1200},
                                           DriveCase{"T3,5{Enter}t5,2{Enter}", "B", "5,2", 1200},
                                           DriveCase{"t 3 , 5 {Enter}", "B", "3,5", 1200},
                                           DriveCase{"t3,50{Enter}", "B", "5,2", 1200},
                                           DriveCase{"t5,25{Enter}", "B", "5,2", 1200},
                                           DriveCase{"t5.25{Enter}3,5{Enter}", "B", "3,5", 1200},
                                           DriveCase{"t5,2,1{Enter}3,5{Enter}", "B", "3,5", 1200}));

INSTANTIATE_TEST_SUITE_P(Size, FloppyDriveAnswer,
                         ::testing::Values(DriveCase{"s160{Enter}", "B", "5,2", 160},
                                           DriveCase{"S1000{Enter}", "B", "5,2", 1000},
                                           DriveCase{"s2880{Enter}", "B", "5,2", 2880},
                                           DriveCase{"s720.5{Enter}", "B", "5,2", 720.5f},
                                           DriveCase{"s159{Enter}", "B", "5,2", 1200},
                                           DriveCase{"s2881{Enter}", "B", "5,2", 1200},
                                           DriveCase{"s{Enter}", "B", "5,2", 1200}));

TEST(FloppyDrive, QuestionRows) {
  struct Case {
    const char* keys;
    std::vector<std::string> rows;  // from row 8
  };
  const std::vector<Case> cases = {
      {"n", {"Name of drive(drive letter):?"}},
      {"t", {"Type of drive (5,2 or 3,5 inch):?"}},
      {"t5.25{Enter}",
       {"Type of drive (5,2 or 3,5 inch):? 5.25", "Redo from start",
        "Type of drive (5,2 or 3,5 inch):?"}},
      {"s",
       {"Size of drive:", "160, 180, 320, 360, 720, 1200 1440 or 2880 KB",
        "Size of drive (160-2880):?"}},
  };
  for (const Case& c : cases) {
    ScreenRun r(c.keys);
    r.twoDrives();
    r.shell.floppyDrive = 1;
    r.from(&FloppyDriveScreen);
    SCOPED_TRACE(c.keys);
    expectRows(r.run, c.rows, 8);
  }
}

TEST(FloppyDrive, AnyOtherKeyGoesBackToTheHardwareList) {
  for (const char* key : {"{Esc}", "x", "f", "1", "{F1}", "{Enter}"}) {
    ScreenRun r(key);
    r.twoDrives();
    r.shell.floppyDrive = 1;
    r.from(&FloppyDriveScreen);
    EXPECT_EQ(r.run.rowText(1), "Hardware Options. Press ESC to exit") << key;
  }
}

TEST(FloppyDrive, ChangesShowOnTheHardwareList) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}5{Enter}f1{Enter}1nq{Enter}t5,2{Enter}s360{Enter}{Esc}");
  EXPECT_EQ(run.runShell(), 3);
  expectRows(run,
             {"F]loppy Disk Drives: 1", "", "Floppy Drive 1 ]", "Name: Q", "Type: 5,2",
              "Size(KB): 360", ""},
             3);
}

TEST(PathOptions, RowsAndTheQuestionWithoutQuestionMark) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}6{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  expectRows(run, {"Path Options.", "", "Path: USEDOSPATH", "",
                   "New path: (One space to use path specified in AUTOEXEC)", ""});
  EXPECT_EQ(run.screen().cursorRow(), 5);
  EXPECT_EQ(run.screen().cursorColumn(), 56);  // right behind the prompt
}

TEST(PathOptions, Answers) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  const std::vector<Case> cases = {
      {"", "C:\\OLD"},
      {" ", "USEDOSPATH"},
      {"  ", "C:\\OLD"},  // two blanks trim to nothing
      {"C:\\DOS;C:\\BIN", "C:\\DOS;C:\\BIN"},
      {"  C:\\DOS  ", "C:\\DOS"},
      {"\"C:\\A,B\"", "C:\\A,B"},
      {"\" \"", " "},
      {"USEDOSPATH", "USEDOSPATH"},
  };
  for (const Case& c : cases) {
    ScreenRun r(std::string(c.typed) + "{Enter}");
    r.shell.settings.pathSetting = "C:\\OLD";
    r.from(&PathOptionsScreen);
    EXPECT_EQ(r.shell.settings.pathSetting, c.stored) << "[" << c.typed << "]";
    EXPECT_EQ(r.run.rowText(1), "SETUP") << "[" << c.typed << "]";  // after one answer
  }
}

TEST(PathOptions, OneBlankIsShownAsTheKeywordNextTime) {
  ScreenRun r(" {Enter}6{Enter}");
  r.shell.settings.pathSetting = "C:\\DOS";
  r.from(&PathOptionsScreen);
  EXPECT_EQ(r.run.rowText(3), "Path: USEDOSPATH");
}

TEST(PathOptions, ACommaOutsideQuotesRedoesFromStart) {
  ScreenRun r("C:\\A,B{Enter}");
  r.from(&PathOptionsScreen);
  expectRows(r.run,
             {"New path: (One space to use path specified in AUTOEXEC)C:\\A,B", "Redo from start",
              "New path: (One space to use path specified in AUTOEXEC)"},
             5);
}

TEST(AnalyzerOptions, RowsAndKeys) {
  struct Case {
    const char* keys;
    float support;
    const char* row1;
  };
  const std::vector<Case> cases = {
      {"", 0, "S]upport for Password Analyzer: No"},
      {"s", 1, "S]upport for Password Analyzer: Yes"},
      {"Ss", 0, "S]upport for Password Analyzer: No"},
      {"x{F1}y", 0, "S]upport for Password Analyzer: No"},
      {"s{Esc}", 1, "SETUP"},
  };
  for (const Case& c : cases) {
    ScreenRun r(c.keys);
    r.from(&AnalyzerOptionsScreen);
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(r.shell.settings.analyzerSupport, c.support);
    EXPECT_EQ(r.run.rowText(1), c.row1);
    EXPECT_EQ(r.run.rowText(2), "");
  }
}

TEST(AnalyzerOptions, SwitchedOnTheLineShowsWithTheUserOfTheStart) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}7{Enter}s{Esc}8{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  EXPECT_EQ(run.rowText(5), "Password Analyzer Active. User:");
  EXPECT_EQ(run.rowText(14), "VEX>_");
}

}  // namespace
}  // namespace vex::setup
