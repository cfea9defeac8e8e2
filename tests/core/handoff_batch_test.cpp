#include "core/handoff_batch.h"

#include <gtest/gtest.h>

#include "support/shell_fixture.h"

namespace vex::core {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

const char* const kEditBatch =
    "if exist .exe goto ex\r\nif exist .com goto ex\r\nif exist .bat goto bt\r\n:ex\r\n"
    "EDIT README.TXT\r\nGOTO en\r\n:bt\r\ncall EDIT README.TXT\r\n:en\r\n";

std::string runLine(const std::string& setupWait, const std::string& typed) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  std::string setup = c.read("VEX3/SETUP.DAT");
  setup.replace(setup.find("\r\n1\r\n\"Name\""), 5, "\r\n" + setupWait + "\r\n");
  c.write("VEX3/SETUP.DAT", setup);
  ShellRun run(c, typed + "{Enter}");
  EXPECT_EQ(run.runShell(), 0);
  return c.read("VEX3/END_do.bat");
}

TEST(HandoffBatch, TypedLineWithoutPause) {
  EXPECT_EQ(runLine("0", "edit readme.txt"), std::string(kEditBatch) + "c:\\vex3\\vex.bat\r\n");
}

TEST(HandoffBatch, TypedLineWithPause) {
  EXPECT_EQ(runLine("1", "edit readme.txt"),
            std::string(kEditBatch) + "pause\r\nc:\\vex3\\vex.bat\r\n");
}

TEST(HandoffBatch, BlanksAndTrailingBlankGoToDosUnchanged) {
  std::string batch = runLine("0", "   ");
  EXPECT_NE(batch.find(":ex\r\n   \r\nGOTO en"), std::string::npos);
  batch = runLine("0", "VEXIT ");
  EXPECT_NE(batch.find(":ex\r\nVEXIT \r\nGOTO en"), std::string::npos);
}

TEST(HandoffBatch, CommandWordNamesTheTests) {
  auto lines = handoffBatchLines("COPY", "COPY a.txt b:/V", 0);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "if exist COPY.exe goto ex");
  EXPECT_EQ(lines[1], "if exist COPY.com goto ex");
  EXPECT_EQ(lines[2], "if exist COPY.bat goto bt");
  EXPECT_EQ(lines[4], "COPY a.txt b:/V");
  EXPECT_EQ(lines[7], "call COPY a.txt b:/V");
}

TEST(HandoffBatch, RefusedBuiltLineWritesNothing) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  std::string setup = c.read("VEX3/SETUP.DAT");
  setup.replace(0, 1, "1");
  c.write("VEX3/SETUP.DAT", setup);
  ShellRun run(c);
  Shell shell(run.console());
  loadSettingsFiles(run.console(), shell.settings);
  EXPECT_EQ(run.runFrom(shell, Step{[](Shell& s) { return writeHandoffBatch(s, "DEL *.*"); }}), 3);
  EXPECT_FALSE(c.exists("VEX3/END_do.bat"));
  EXPECT_NE(run.text().find("Security Restrictions: This command not allowed!"),
            std::string::npos);
}

}  // namespace
}  // namespace vex::core
