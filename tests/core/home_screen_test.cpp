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

TEST(HomeScreen, ALongDirectoryIsCutAtItsStartAndStaysOnItsRow) {
  struct Case {
    std::size_t length;
    bool cut;
  };
  for (const Case& k : {Case{64, false}, Case{65, true}, Case{119, true}}) {
    ScratchFolder c;
    vex::testing::writeDefaultSettings(c);
    // C: then folders of up to eight letters until the path is as long as asked.
    std::string dos = "C:";
    std::string host;
    char letter = 'A';
    while (dos.size() < k.length) {
      const std::size_t part = std::min<std::size_t>(8, k.length - dos.size() - 1);
      const std::string name(part, letter++);
      dos += "\\" + name;
      host += (host.empty() ? "" : "/") + name;
    }
    ASSERT_EQ(dos.size(), k.length);
    std::filesystem::create_directories(c.path() / host);
    ShellRun run(c);
    run.files().changeDirectory(dos);
    EXPECT_EQ(run.runShell(), 3);
    const std::string shown = k.cut ? "..." + dos.substr(dos.size() - 61) : dos;
    EXPECT_EQ(run.row(1).substr(0, 64), shown + std::string(64 - shown.size(), ' ')) << k.length;
    EXPECT_EQ(run.row(1).substr(64), "12.24.2003 18:05");
    EXPECT_EQ(run.rowText(2), "Quenlar Operating System v. 3.0a");
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(run.attrAt(1, col), 0x1F) << col;
  }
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
