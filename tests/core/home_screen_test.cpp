#include "core/home_screen.h"

#include <gtest/gtest.h>

#include "support/shell_fixture.h"

namespace vex::core {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

TEST(HomeScreen, RowsWithoutTheAnalyzerLine) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c);
  EXPECT_EQ(run.runShell(), 3);
  const std::vector<std::string> rows = {
      "C:\\                                                             12.24.2003 18:05",
      "Quenlar Operating System v. 3.0a",
      "",
      "",
      "VEXIT             Exit VEX",
      "VHELP             Some Help",
      "VSETUP            Setup",
      "VSS               Start Screensaver",
      "VCLOCK            Date&Time",
      "VCALC             Calculator (Still under construction!)",
      "",
      "",
      "VEX>_",
      "",
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(run.rowText(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(run.attrAt(1, col), 0x1F) << col;
  EXPECT_EQ(run.attrAt(2, 1), 0x0F);
  EXPECT_EQ(run.attrAt(13, 5), 0x0F);
  EXPECT_EQ(run.screen().cursorRow(), 14);
  EXPECT_EQ(run.screen().cursorColumn(), 1);
}

TEST(HomeScreen, RowsWithTheAnalyzerLine) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  std::string setup = c.read("VEX3/SETUP.DAT");
  setup.replace(setup.find("99\r\n0\r\n"), 7, "99\r\n1\r\n");
  c.write("VEX3/SETUP.DAT", setup);
  ShellRun run(c);
  EXPECT_EQ(run.runShell(), 3);
  EXPECT_EQ(run.rowText(2), "Quenlar Operating System v. 3.0a");
  EXPECT_EQ(run.rowText(3), "");
  EXPECT_EQ(run.rowText(4), "");
  EXPECT_EQ(run.rowText(5), "Password Analyzer Active. User: tester");
  EXPECT_EQ(run.rowText(6), "");
  EXPECT_EQ(run.rowText(7), "VEXIT             Exit VEX");
  EXPECT_EQ(run.rowText(12), "VCALC             Calculator (Still under construction!)");
  EXPECT_EQ(run.rowText(13), "");
  EXPECT_EQ(run.rowText(14), "VEX>_");
}

TEST(HomeScreen, VexitThanksAndEndsWithZeroWithoutABatch) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "vexit{Enter}");
  EXPECT_EQ(run.runShell(), 0);
  EXPECT_EQ(run.rowText(13), "VEX>vexit");
  EXPECT_EQ(run.rowText(14), "");
  EXPECT_EQ(run.rowText(15), "Thanks for choosing Tarnwick!");
  EXPECT_FALSE(c.exists("VEX3/END_do.bat"));
}

TEST(HomeScreen, VexitRemovesTheBatch) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  c.write("VEX3/END_do.bat", "x\r\n");
  ShellRun run(c, "VExit{Enter}");
  EXPECT_EQ(run.runShell(), 0);
  EXPECT_FALSE(c.exists("VEX3/END_do.bat"));
}

}  // namespace
}  // namespace vex::core
