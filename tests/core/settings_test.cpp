#include "core/settings.h"

#include <gtest/gtest.h>

#include "support/shell_fixture.h"

namespace vex::core {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

const char* const kWorkedExample =
    "1\r\n0\r\n60,\"Hello, world\",10,99\r\n1\r\n1\r\n0\r\n\"Name\",\"N\",\"G\",\"\"\r\n"
    "\"/P\"\r\n\"/W\",\"\"\r\n2\r\n\"A\"\r\n\"3,5\"\r\n1440\r\n\"B\"\r\n\"5,2\"\r\n1200\r\n";

TEST(Settings, WorkedExampleReadsAndWritesBackByteForByte) {
  ScratchFolder c;
  c.write("VEX3/SETUP.DAT", kWorkedExample);
  c.write("VEX3/SETPATH.BAT", "PATH=C:\\DOS;C:\\VEX3\r\n");
  c.write("VEX3/PASSWORD.DAT", "Fred\r\n");
  ShellRun run(c);
  Settings s;
  loadSettingsFiles(run.console(), s);
  EXPECT_EQ(s.securityLevel, 1);
  EXPECT_EQ(s.screensaverKind, 0);
  EXPECT_EQ(s.screensaverDelay, 60);
  EXPECT_EQ(s.screensaverText, "Hello, world");
  EXPECT_EQ(s.screensaverSpeed, 10);
  EXPECT_EQ(s.screensaverColor, 99);
  EXPECT_EQ(s.analyzerSupport, 1);
  EXPECT_EQ(s.verifyOnCopy, 1);
  EXPECT_EQ(s.waitForKey, 0);
  EXPECT_EQ(s.dirSortName, "Name");
  EXPECT_EQ(s.dirSortLetter, "N");
  EXPECT_EQ(s.dirGroupSwitch, "G");
  EXPECT_EQ(s.dirOrderSwitch, "");
  EXPECT_EQ(s.dirPageSwitch, "/P");
  EXPECT_EQ(s.dirFormatSwitch, "/W");
  EXPECT_EQ(s.dirCompressSwitch, "");
  EXPECT_EQ(s.floppyCount, 2);
  EXPECT_EQ(s.floppyName[1], "A");
  EXPECT_EQ(s.floppyType[1], "3,5");
  EXPECT_EQ(s.floppySizeKb[1], 1440);
  EXPECT_EQ(s.floppyName[2], "B");
  EXPECT_EQ(s.floppyType[2], "5,2");
  EXPECT_EQ(s.floppySizeKb[2], 1200);
  EXPECT_EQ(s.pathSetting, "C:\\DOS;C:\\VEX3");
  EXPECT_EQ(s.analyzerUser, "Fred");

  writeSettingsFiles(run.console(), s);
  EXPECT_EQ(c.read("VEX3/SETUP.DAT"), kWorkedExample);
  EXPECT_EQ(c.read("VEX3/SETPATH.BAT"), "PATH=C:\\DOS;C:\\VEX3\r\n");
  EXPECT_FALSE(c.exists("VEX3/SETUP.DAT.vex-new"));
}

TEST(Settings, NoFloppiesGiveTenLinesAndUseDosPathGivesRemNothing) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c);
  Settings s;
  loadSettingsFiles(run.console(), s);
  EXPECT_EQ(s.pathSetting, "USEDOSPATH");
  EXPECT_EQ(s.analyzerUser, "");  // support off: password.dat is not read
  writeSettingsFiles(run.console(), s);
  std::string written = c.read("VEX3/SETUP.DAT");
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 10);
  EXPECT_EQ(c.read("VEX3/SETPATH.BAT"), "REM NOTHING\r\n");
}

TEST(Settings, ExtraLinesAreIgnoredAndDropped) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  c.write("VEX3/SETUP.DAT", c.read("VEX3/SETUP.DAT") + "\"junk\"\r\n");
  ShellRun run(c);
  Settings s;
  loadSettingsFiles(run.console(), s);
  writeSettingsFiles(run.console(), s);
  EXPECT_EQ(c.read("VEX3/SETUP.DAT").find("junk"), std::string::npos);
}

TEST(Settings, MoreThanTenFloppiesReadBackAsWritten) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c);
  Settings s;
  loadSettingsFiles(run.console(), s);
  s.floppyCount = 12;
  for (int i = 1; i <= kMaxFloppies; ++i) {
    s.floppyName[i] = std::string(1, static_cast<char>('A' + i - 1));
    s.floppyType[i] = "3,5";
    s.floppySizeKb[i] = 1440;
  }
  writeSettingsFiles(run.console(), s);
  Settings back;
  loadSettingsFiles(run.console(), back);
  EXPECT_EQ(back.floppyCount, 12);
  EXPECT_EQ(back.floppyName[10], "J");
  writeSettingsFiles(run.console(), back);
  EXPECT_EQ(setupDatLines(back), setupDatLines(s));
}

TEST(Settings, DoubleQuoteInATextStillReadsBackWhole) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c);
  Settings s;
  loadSettingsFiles(run.console(), s);
  s.screensaverText = "say \"hi\", then";
  writeSettingsFiles(run.console(), s);
  Settings back;
  loadSettingsFiles(run.console(), back);
  EXPECT_EQ(back.screensaverText, "say 'hi', then");
  EXPECT_EQ(back.screensaverSpeed, s.screensaverSpeed);
}

struct BadFileCase {
  const char* name;
  const char* setupDat;     // nullptr: missing
  const char* setpathBat;   // nullptr: missing
  const char* message;
};

class SettingsFailure : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(SettingsFailure, StopsWithTheMessage) {
  const BadFileCase& bad = GetParam();
  ScratchFolder c;
  c.write("VEX3/PASSWORD.DAT", "x\r\n");
  if (bad.setupDat) c.write("VEX3/SETUP.DAT", bad.setupDat);
  if (bad.setpathBat) c.write("VEX3/SETPATH.BAT", bad.setpathBat);
  ShellRun run(c);
  EXPECT_EQ(run.runShell(), 3);  // the error stop waits for its key; the script is empty
  std::string screen = run.text();
  EXPECT_NE(screen.find(std::string(bad.message) + " in module VEX30    at address "),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Hit any key to return to system"), std::string::npos);
}

const char* const kDefaults =
    "0\r\n0\r\n60,\"VEX 3.0a\",10,99\r\n0\r\n0\r\n1\r\n\"Name\",\"N\",\"G\",\"\"\r\n"
    "\"/P\"\r\n\"\",\"\"\r\n0\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFailure,
    ::testing::Values(BadFileCase{"MissingSetup", nullptr, "REM NOTHING\r\n", "File not found"},
                      BadFileCase{"MissingSetpath", kDefaults, nullptr, "File not found"},
                      BadFileCase{"ShortSetup", "0\r\n0\r\n", "REM NOTHING\r\n",
                                  "Input past end of file"},
                      BadFileCase{"EmptySetpath", kDefaults, "", "Input past end of file"},
                      BadFileCase{"ShortPathLine", kDefaults, "PAT\r\n",
                                  "Illegal function call"}),
    [](const auto& p) { return std::string(p.param.name); });

// Only what the layout needs is read: a tail that no text could hold, after it, is never
// reached; such a line where an item is read is refused as a file that is not what it should be.
TEST(Settings, ReadsOnlyWhatItNeedsAndRefusesALineTooLongToHold) {
  const std::string huge(1 << 20, 'x');
  {
    ScratchFolder c;
    c.write("VEX3/SETUP.DAT", std::string(kDefaults) + huge + "\r\n");
    c.write("VEX3/SETPATH.BAT", "PATH=C:\\DOS\r\n" + huge);
    ShellRun run(c);
    Settings s;
    loadSettingsFiles(run.console(), s);
    EXPECT_EQ(s.screensaverText, "VEX 3.0a");
    EXPECT_EQ(s.pathSetting, "C:\\DOS");
  }
  for (const std::string& setup : {"0\r\n0\r\n60,\"" + huge + "\",10,99\r\n", huge}) {
    ScratchFolder c;
    c.write("VEX3/SETUP.DAT", setup);
    c.write("VEX3/SETPATH.BAT", "REM NOTHING\r\n");
    ShellRun run(c);
    EXPECT_EQ(run.runShell(), 3);
    EXPECT_NE(run.text().find("Input past end of file in module VEX30    at address "),
              std::string::npos)
        << run.text();
  }
}

TEST(Settings, ErrorStopEndsWith255AfterTheKey) {
  ScratchFolder c;
  ShellRun run(c, "x");
  EXPECT_EQ(run.runShell(), 255);
}

}  // namespace
}  // namespace vex::core
