#include "accessories/screensaver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/settings.h"
#include "support/shell_fixture.h"

namespace vex::accessories {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

// Runs the Classic screensaver on a fresh screen; true when it returned (a key came).
bool runText(ShellRun& run, const std::string& text, float speed, float colour) {
  try {
    TextScreensaver(run.console(), text, speed, colour);
    return true;
  } catch (const machine::ScriptExhausted&) {
    return false;
  }
}

struct Copy {
  int row, column;
  std::uint8_t attr;
};
// Every cell holding ch: where it stands and its colour.
std::vector<Copy> cellsOf(ShellRun& run, char ch) {
  std::vector<Copy> found;
  for (int r = 1; r <= machine::kRows; ++r) {
    for (int col = 1; col <= machine::kCols; ++col) {
      if (run.screen().at(r, col).ch == static_cast<std::uint8_t>(ch)) {
        found.push_back({r, col, run.attrAt(r, col)});
      }
    }
  }
  return found;
}

TEST(TextScreensaver, AKeyEndsItAfterTheCurrentPrintAndIsUsedUp) {
  ScratchFolder c;
  ShellRun run(c, "{Idle 3}{Snap}xy");
  EXPECT_TRUE(runText(run, "HELLO", 10, 7));
  ASSERT_EQ(run.snaps().size(), 1u);
  EXPECT_EQ(run.snaps()[0], run.text());  // nothing printed after the key
  const std::vector<Copy> copies = cellsOf(run, 'H');
  EXPECT_GE(copies.size(), 1u);
  EXPECT_LE(copies.size(), 3u);
  EXPECT_EQ(run.console().pollKey(), "y");
}

TEST(TextScreensaver, AnExtendedKeyEndsItToo) {
  ScratchFolder c;
  ShellRun run(c, "{Idle 2}{F5}y");
  EXPECT_TRUE(runText(run, "HELLO", 10, 7));
  EXPECT_EQ(run.console().pollKey(), "y");
}

TEST(TextScreensaver, FixedColours) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, int> cases[] = {
      {7, 7},
      {1, 1},
      {15, 15},
      {0, 0},
      {7.5f, 8},
      {2.5f, 2},
      {14.6f, 15},
      // A colour no PC colour stands for (an edited file) prints in the normal text colour.
      {16, 15},
      {-1, 15},
      {98, 15},
      {100, 15},
      {1e30f, 15},
      {nan, 15},
  };
  for (const auto& [colour, fg] : cases) {
    SCOPED_TRACE(colour);
    ScratchFolder c;
    ShellRun run(c, "{Idle 12}x");
    EXPECT_TRUE(runText(run, "X", 10, colour));
    const std::vector<Copy> copies = cellsOf(run, 'X');
    ASSERT_FALSE(copies.empty());
    for (const Copy& copy : copies) EXPECT_EQ(copy.attr, fg) << copy.row << "," << copy.column;
  }
}

TEST(TextScreensaver, Colour99ChangesFromCopyToCopy) {
  ScratchFolder c;
  ShellRun run(c, "{Idle 60}x");
  EXPECT_TRUE(runText(run, "X", 10, 99));
  std::set<int> colours;
  for (const Copy& copy : cellsOf(run, 'X')) {
    EXPECT_LT(copy.attr, 16);
    colours.insert(copy.attr);
  }
  EXPECT_GT(colours.size(), 3u);
}

TEST(TextScreensaver, WhereCopiesStart) {
  struct Case {
    std::size_t length;
    int lastStart;  // copies start from column 1 to this one
    std::size_t shown;
  };
  const Case cases[] = {
      {1, 78, 1},
      {40, 39, 40},
      {77, 2, 77},
      {78, 1, 78},
      {79, 1, 79},
      // Too long for a row: the first 79 characters, from column 1, never wrapping.
      {80, 1, 79},
      {81, 1, 79},
      {255, 1, 79},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.length);
    ScratchFolder c;
    ShellRun run(c, "{Idle 80}x");
    const std::string text = "<" + std::string(tc.length - 1, '=');
    EXPECT_TRUE(runText(run, text, 10, 7));
    const std::vector<Copy> starts = cellsOf(run, '<');
    ASSERT_FALSE(starts.empty());
    std::set<int> columns;
    for (const Copy& start : starts) {
      columns.insert(start.column);
      EXPECT_GE(start.column, 1);
      EXPECT_LE(start.column, tc.lastStart);
    }
    if (tc.lastStart == 2) {
      EXPECT_EQ(columns.size(), 2u);
    }
    for (int r = 1; r <= machine::kRows; ++r) {
      EXPECT_EQ(run.screen().at(r, 80).ch, ' ') << r;
      const std::string row = run.rowText(r);
      if (tc.lastStart == 1 && !row.empty()) {
        EXPECT_EQ(row, text.substr(0, tc.shown)) << r;
      }
    }
  }
}

TEST(TextScreensaver, AnEmptyTextStillRunsUntilAKey) {
  ScratchFolder c;
  ShellRun run(c, "{Idle 5}xy");
  EXPECT_TRUE(runText(run, "", 10, 99));
  EXPECT_EQ(run.text(), std::string(25, '\n'));
  EXPECT_EQ(run.console().pollKey(), "y");
}

TEST(TextScreensaver, PauseInMilliseconds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, int> cases[] = {
      {1, 10},
      {10, 100},
      {100, 1000},
      {12.5f, 125},
      {0.25f, 10},
      // Below the setup's range the pause stays one hundredth, so the loop never spins.
      {0, 10},
      {-5, 10},
      {nan, 10},
      {1e30f, 24 * 3600 * 1000},
  };
  for (const auto& [speed, ms] : cases) EXPECT_EQ(screensaverPauseMs(speed), ms) << speed;
}

TEST(Screensaver, TheFileKindHandsTheProgramToTheBatch) {
  struct Case {
    float kind;
    float waitForKey;
    const char* text;
    const char* batch;
  };
  const std::string tests =
      "if exist .exe goto ex\r\nif exist .com goto ex\r\nif exist .bat goto bt\r\n:ex\r\n";
  const Case cases[] = {
      {1, 0, "STARS.EXE", "STARS.EXE\r\nGOTO en\r\n:bt\r\ncall STARS.EXE\r\n:en\r\n"},
      {2, 0, "STARS.EXE", "STARS.EXE\r\nGOTO en\r\n:bt\r\ncall STARS.EXE\r\n:en\r\n"},
      {1, 1, "fly /s", "fly /s\r\nGOTO en\r\n:bt\r\ncall fly /s\r\n:en\r\npause\r\n"},
      {-1, 0, "A", "A\r\nGOTO en\r\n:bt\r\ncall A\r\n:en\r\n"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.text);
    ScratchFolder c;
    vex::testing::writeDefaultSettings(c);
    ShellRun run(c);
    core::Shell shell(run.console());
    core::loadSettingsFiles(run.console(), shell.settings);
    shell.settings.screensaverKind = tc.kind;
    shell.settings.waitForKey = tc.waitForKey;
    shell.settings.screensaverText = tc.text;
    shell.commandWord = "COPY";  // left over; the batch must not test for it
    run.console().printText("left on the screen");
    EXPECT_EQ(run.runFrom(shell, core::Step{&startScreensaver}), 0);
    EXPECT_EQ(c.read("VEX3/END_do.bat"), tests + tc.batch + "c:\\vex3\\vex.bat\r\n");
    EXPECT_EQ(run.text(), std::string(25, '\n'));
  }
}

TEST(Screensaver, TheFileKindsProgramLinePassesTheSecurityFilter) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c);
  core::Shell shell(run.console());
  core::loadSettingsFiles(run.console(), shell.settings);
  shell.settings.securityLevel = 1;
  shell.settings.screensaverKind = 1;
  shell.settings.screensaverText = "DEL *.*";
  EXPECT_EQ(run.runFrom(shell, core::Step{&startScreensaver}), 3);
  EXPECT_FALSE(c.exists("VEX3/END_do.bat"));
  EXPECT_EQ(run.rowText(1), "Security Restrictions: This command not allowed!");
}

TEST(Screensaver, StartsWhenIdleAndAKeyBringsBackAWhiteHomeScreen) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  std::string setup = c.read("VEX3/SETUP.DAT");
  setup.replace(setup.find("60,\"VEX 3.0a\",10,99"), 19, "10,\"VEX 3.0a\",10,4");
  c.write("VEX3/SETUP.DAT", setup);
  ShellRun run(c, "ab{Idle 15000}{Idle 2}{Snap}x");
  EXPECT_EQ(run.runShell(), 3);
  ASSERT_EQ(run.snaps().size(), 1u);
  const std::string& saver = run.snaps()[0];
  EXPECT_EQ(saver.find("VEX>"), std::string::npos);
  EXPECT_NE(saver.find("VEX 3.0a"), std::string::npos);
  EXPECT_EQ(run.rowText(2), "Quenlar Operating System v. 3.0a");
  EXPECT_EQ(run.rowText(13), "VEX>_");
  EXPECT_EQ(run.rowText(14), "");
  EXPECT_EQ(run.attrAt(2, 1), 0x0F);
  EXPECT_EQ(run.attrAt(13, 1), 0x0F);
}

}  // namespace
}  // namespace vex::accessories
