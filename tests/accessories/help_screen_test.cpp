#include "accessories/help_screen.h"

#include <gtest/gtest.h>

#include "support/shell_fixture.h"

namespace vex::accessories {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

TEST(HelpScreen, NineRowsAndTheCursorBelowThem) {
  ScratchFolder c;
  ShellRun run(c);
  core::Shell shell(run.console());
  EXPECT_EQ(run.runFrom(shell, core::Step{&showHelp}), 3);
  const std::vector<std::string> rows = {
      "",
      "Tarnwick Operating System v. 3.0a",
      "",
      "NEW IN THIS VERSION:",
      " - User-friendly commands",
      " - Can use file as Screensaver",
      "WARNING! WE DO NOT BE RESPONSE OF ANY DAMAGE DONE TO YOUR COMPUTER IN ANY KIND!",
      "PROGRAM MAY STILL CRASH LIKE XELO 2.0 IF YOU USE BIG PROGRAMS WHAT NEED LOT",
      "OF MEMORY!",
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(run.rowText(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
  for (int r = 10; r <= 25; ++r) EXPECT_EQ(run.rowText(r), "") << r;
  EXPECT_EQ(rows[6].size(), 79u);
  EXPECT_EQ(run.screen().cursorRow(), 10);
  EXPECT_EQ(run.screen().cursorColumn(), 1);
}

}  // namespace
}  // namespace vex::accessories
