#include "setup/setup_menu.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "setup/security_level_screen.h"
#include "support/screen_run.h"
#include "support/shell_fixture.h"

namespace vex::setup {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

using vex::testing::expectRows;
using vex::testing::ScreenRun;

const std::vector<std::string> kMenuRows = {
    "SETUP",
    "",
    "1. Level of security",
    "2. Screensaver Options",
    "3. Display Options",
    "4. Command options",
    "5. Hardware Configuration",
    "6. Path Options",
    "7. Password Analyzer",
    "8. Back to Prompt",
    "",
};

TEST(SetupMenu, VsetupShowsTheMenuAndWaitsAtRow11WithNoPrompt) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  expectRows(run, kMenuRows);
  EXPECT_EQ(run.screen().cursorRow(), 11);
  EXPECT_EQ(run.screen().cursorColumn(), 1);
}

struct ChoiceCase {
  const char* typed;
  const char* row1;  // the first row of what the choice opens
};

class MenuChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(MenuChoice, OpensItsScreen) {
  ScreenRun r(std::string(GetParam().typed) + "{Enter}");
  EXPECT_EQ(r.from(&openSetupMenu), 3);
  EXPECT_EQ(r.run.rowText(1), GetParam().row1);
}

INSTANTIATE_TEST_SUITE_P(
    RoundedHalfToEven, MenuChoice,
    ::testing::Values(ChoiceCase{"1", "Level of security:"},
                      ChoiceCase{"1.5", "Screensaver Options"},
                      ChoiceCase{"2.5", "Screensaver Options"}, ChoiceCase{"3", "Display Options"},
                      ChoiceCase{"3.5", "Command Options"}, ChoiceCase{"4", "Command Options"},
                      ChoiceCase{"5", "Hardware Options. Press ESC to exit"},
                      ChoiceCase{"6", "Path Options."},
                      ChoiceCase{"7", "S]upport for Password Analyzer: No"},
                      ChoiceCase{"&H7", "S]upport for Password Analyzer: No"},
                      ChoiceCase{"8.4",
                                 "C:\\                                                     "
                                 "        12.24.2003 18:05"}));

// Everything that is no choice shows the menu again, far out of range too: the shell must not
// end there and lose what has not been saved.
class MenuRedraw : public ::testing::TestWithParam<const char*> {};

TEST_P(MenuRedraw, ShowsTheMenuAgain) {
  ScreenRun r(std::string(GetParam()) + "{Enter}");
  EXPECT_EQ(r.from(&openSetupMenu), 3);
  expectRows(r.run, kMenuRows);
  EXPECT_EQ(r.run.screen().cursorRow(), 11);
  EXPECT_EQ(r.run.screen().cursorColumn(), 1);
  EXPECT_FALSE(r.folder.read("VEX3/SETUP.DAT").empty());
}

INSTANTIATE_TEST_SUITE_P(NoChoice, MenuRedraw,
                         ::testing::Values("", "0", "0.5", "8.6", "9.5", "9", "255", "255.5",
                                           "-0.4", "-1", "256", "40000", "-40000", "1E+30",
                                           "-1E+30"));

TEST(SetupMenu, EightSavesEverySettingAndShowsTheHomeScreen) {
  ScreenRun r("8.5{Enter}");  // half to even: 8
  r.shell.settings.securityLevel = 2;
  r.shell.settings.pathSetting = "C:\\DOS";
  EXPECT_EQ(r.from(&openSetupMenu), 3);
  EXPECT_EQ(r.run.rowText(2), "Quenlar Operating System v. 3.0a");
  EXPECT_EQ(r.run.rowText(13), "VEX>_");
  EXPECT_EQ(r.folder.read("VEX3/SETUP.DAT"),
            "2\r\n0\r\n60,\"VEX 3.0a\",10,99\r\n0\r\n0\r\n1\r\n\"Name\",\"N\",\"G\",\"\"\r\n"
            "\"/P\"\r\n\"\",\"\"\r\n0\r\n");
  EXPECT_EQ(r.folder.read("VEX3/SETPATH.BAT"), "PATH=C:\\DOS\r\n");
}

TEST(SetupMenu, NotANumberRedoesFromStartWithNoPromptAgain) {
  ScreenRun r("x{Enter}");
  EXPECT_EQ(r.from(&openSetupMenu), 3);
  EXPECT_EQ(r.run.rowText(11), "x");
  EXPECT_EQ(r.run.rowText(12), "Redo from start");
  EXPECT_EQ(r.run.screen().cursorRow(), 13);
  EXPECT_EQ(r.run.screen().cursorColumn(), 1);
}

TEST(SetupMenu, AChoiceFarOutOfRangeKeepsTheChangesForTheSave) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}1{Enter}2{Enter}-1{Enter}40000{Enter}8{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  EXPECT_EQ(run.rowText(13), "VEX>_");
  EXPECT_EQ(c.read("VEX3/SETUP.DAT").substr(0, 3), "2\r\n");
}

TEST(SetupMenu, TheNewLevelIsInForceAtOnce) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vsetup{Enter}1{Enter}2{Enter}8{Enter}del x{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  EXPECT_NE(run.text().find("Security Restrictions: This command not allowed!"), std::string::npos)
      << run.text();
}

TEST(SetupMenu, SwitchedFlag) {
  // A value only a hand-edited file holds becomes 1, so that the next switch reaches 0.
  const std::vector<std::pair<float, float>> cases = {
      {0, 1},    {1, 0},  {0.4f, 1}, {0.5f, 1}, {1.4f, 0}, {1.5f, 1},
      {2.5f, 1}, {2, 1},  {-1, 1},   {-2, 1},   {3e30f, 1},
  };
  for (auto [flag, switched] : cases) EXPECT_EQ(switchedFlag(flag), switched) << flag;
}

TEST(SetupMenu, StorableTextTurnsDoubleQuotesIntoSingleOnes) {
  EXPECT_EQ(storableText("say \"hi\", then go"), "say 'hi', then go");
  EXPECT_EQ(storableText("C:\\SAVER.EXE /S"), "C:\\SAVER.EXE /S");
}

// The security level screen.

const std::vector<std::string> kSecurityRows = {
    "Level of security:",
    "",
    "0. No restrictions",
    "1. DEL *.* command not allowed",
    "2. DEL command not allowed",
    "3. DEL, COPY, MOVE and REN commands not allowed.",
    "",
    "Security level is 1",
    "Security level(0-3)?",
};

TEST(SecurityLevel, RowsAndTheQuestion) {
  ScreenRun r("");
  r.shell.settings.securityLevel = 1;
  EXPECT_EQ(r.from(&SecurityLevelScreen), 3);
  expectRows(r.run, kSecurityRows);
  EXPECT_EQ(r.run.screen().cursorRow(), 9);
  EXPECT_EQ(r.run.screen().cursorColumn(), 22);
}

struct LevelCase {
  const char* typed;
  float stored;
};

class LevelAccepted : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelAccepted, StoredAsTypedAndTheMenuOpens) {
  ScreenRun r(std::string(GetParam().typed) + "{Enter}");
  r.shell.settings.securityLevel = 1;
  EXPECT_EQ(r.from(&SecurityLevelScreen), 3);
  EXPECT_EQ(r.shell.settings.securityLevel, GetParam().stored);
  EXPECT_EQ(r.run.rowText(1), "SETUP");
}

INSTANTIATE_TEST_SUITE_P(InRange, LevelAccepted,
                         ::testing::Values(LevelCase{"", 0}, LevelCase{"0", 0}, LevelCase{"3", 3},
                                           LevelCase{"2.5", 2.5f}, LevelCase{"-0", 0},
                                           LevelCase{"2", 2}));

class LevelRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(LevelRefused, TheQuestionRepeatsOnTheNextRow) {
  ScreenRun r(std::string(GetParam()) + "{Enter}");
  EXPECT_EQ(r.from(&SecurityLevelScreen), 3);
  EXPECT_EQ(r.run.rowText(1), "Level of security:");
  EXPECT_EQ(r.run.rowText(9), std::string("Security level(0-3)? ") + GetParam());
  EXPECT_EQ(r.run.rowText(10), "Security level(0-3)?");
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, LevelRefused,
                         ::testing::Values("3.5", "-0.1", "4", "-1", "1E+10", "3.0001"));

TEST(SecurityLevel, RefusedAnswersThenAnAcceptedOne) {
  ScreenRun r("3.5{Enter}-0.1{Enter}x{Enter}{Snap}3{Enter}");
  EXPECT_EQ(r.from(&SecurityLevelScreen), 3);
  EXPECT_EQ(r.shell.settings.securityLevel, 3);
  EXPECT_EQ(r.run.rowText(1), "SETUP");
  ASSERT_EQ(r.run.snaps().size(), 1u);
  const std::string& snap = r.run.snaps()[0];
  EXPECT_NE(snap.find("Security level is 0\nSecurity level(0-3)? 3.5\n"
                      "Security level(0-3)? -0.1\nSecurity level(0-3)? x\nRedo from start\n"
                      "Security level(0-3)?\n"),
            std::string::npos)
      << snap;
}

TEST(SecurityLevel, AFractionIsShownNextTime) {
  ScreenRun r("2.5{Enter}1{Enter}");
  EXPECT_EQ(r.from(&SecurityLevelScreen), 3);
  EXPECT_EQ(r.run.rowText(8), "Security level is 2.5");
}

}  // namespace
}  // namespace vex::setup
