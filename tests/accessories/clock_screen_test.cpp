#include "accessories/clock_screen.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/shell_fixture.h"

namespace vex::accessories {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

std::vector<std::string> rowsOf(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

TEST(ClockScreen, Rows) {
  struct Case {
    machine::ClockTime when;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {{2003, 12, 24, 18, 5, 42}, "12.24.2003", "18:05"},
      {{2004, 1, 1, 0, 1, 0}, "01.01.2004", "00:01"},
      {{1999, 7, 9, 23, 59, 59}, "07.09.1999", "23:59"},
  };
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.date);
    ShellRun run(c, "vclock{Enter}{Snap}{Idle 3}{Snap}x", tc.when);
    EXPECT_EQ(run.runShell(), 3);
    ASSERT_EQ(run.snaps().size(), 2u);
    for (const std::string& snap : run.snaps()) {
      const std::vector<std::string> rows = rowsOf(snap);
      ASSERT_EQ(rows.size(), 25u);
      EXPECT_EQ(rows[0], "VEX CLOCK");
      EXPECT_EQ(rows[1], "");
      EXPECT_EQ(rows[2], tc.date);
      EXPECT_EQ(rows[3], tc.time);
      EXPECT_EQ(rows[4], "");
      EXPECT_EQ(rows[5], "Press any key back to prompt.");
      for (std::size_t r = 6; r < rows.size(); ++r) EXPECT_EQ(rows[r], "") << r + 1;
    }
  }
}

TEST(ClockScreen, CursorRestsBelowTheTime) {
  ScratchFolder c;
  ShellRun run(c);
  core::Shell shell(run.console());
  EXPECT_EQ(run.runFrom(shell, core::Step{&showClock}), 3);
  EXPECT_EQ(run.screen().cursorRow(), 5);
  EXPECT_EQ(run.screen().cursorColumn(), 1);
}

}  // namespace
}  // namespace vex::accessories
