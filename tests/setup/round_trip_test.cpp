// Every option changed through the setup screens, saved with 8, and found again after a new
// start: in the files and on the screens.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings.h"
#include "support/shell_fixture.h"

namespace vex::setup {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

std::vector<std::string> rowsOf(const std::string& snap) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = snap.find('\n', start)) != std::string::npos; start = end + 1) {
    rows.push_back(snap.substr(start, end - start));
  }
  return rows;
}

void expectSnapRows(const std::string& snap, const std::vector<std::string>& rows, int first = 1) {
  const std::vector<std::string> shown = rowsOf(snap);
  ASSERT_GE(shown.size(), rows.size() + first - 1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(shown[first - 1 + i], rows[i]) << "row " << first + i << "\n" << snap;
  }
}

const char* const kChangeEverything =
    "vsetup{Enter}"
    "1{Enter}2.5{Enter}"
    "2{Enter}d120{Enter}s55{Enter}c12{Enter}t\"Hello, world\"{Enter}u{Esc}"
    "3{Enter}w{Esc}"
    "4{Enter}1{Enter}2{Enter}sodpbc{Esc}3{Enter}"
    "5{Enter}f3{Enter}"
    "1na{Enter}t3,5{Enter}s1440{Enter}{Esc}"
    "2nb{Enter}t5,2{Enter}s1200{Enter}{Esc}"
    "3nc{Enter}t3,5{Enter}s720{Enter}{Esc}"
    "{Esc}"
    "6{Enter}C:\\DOS;C:\\VEX3{Enter}"
    "7{Enter}s{Esc}"
    "8{Enter}";

const char* const kEverythingChanged =
    "2.5\r\n"
    "1\r\n"
    "120,\"Hello, world\",55,12\r\n"
    "1\r\n"
    "1\r\n"
    "0\r\n"
    "\"Extension\",\"E\",\"\",\"-\"\r\n"
    "\"\"\r\n"
    "\"/B\",\"/C\"\r\n"
    "3\r\n"
    "\"A\"\r\n\"3,5\"\r\n1440\r\n"
    "\"B\"\r\n\"5,2\"\r\n1200\r\n"
    "\"C\"\r\n\"3,5\"\r\n720\r\n";

TEST(SetupRoundTrip, EveryOptionSavedAndShownAgainAfterANewStart) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  {
    ShellRun run(c, kChangeEverything);
    EXPECT_EQ(run.runShell(), 3);
    EXPECT_EQ(run.rowText(5), "Password Analyzer Active. User:");  // the user of the start
    EXPECT_EQ(run.rowText(14), "VEX>_");
  }
  EXPECT_EQ(c.read("VEX3/SETUP.DAT"), kEverythingChanged);
  EXPECT_EQ(c.read("VEX3/SETPATH.BAT"), "PATH=C:\\DOS;C:\\VEX3\r\n");

  ShellRun again(c,
                 "{Snap}vsetup{Enter}"
                 "1{Enter}{Snap}2.5{Enter}"
                 "2{Enter}{Snap}u{Snap}u{Esc}"
                 "3{Enter}{Snap}{Esc}"
                 "4{Enter}{Snap}2{Enter}{Snap}{Esc}3{Enter}"
                 "5{Enter}{Snap}1{Snap}{Esc}2{Snap}{Esc}3{Snap}{Esc}{Esc}"
                 "6{Enter}{Snap}{Enter}"
                 "7{Enter}{Snap}{Esc}"
                 "8{Enter}");
  EXPECT_EQ(again.runShell(), 3);
  const std::vector<std::string>& snaps = again.snaps();
  ASSERT_EQ(snaps.size(), 13u);
  expectSnapRows(snaps[0], {"Password Analyzer Active. User: tester"}, 5);
  expectSnapRows(snaps[1], {"Security level is 2.5"}, 8);
  expectSnapRows(snaps[2], {"U]se: File", "", "F]ile name:Hello, world"}, 3);
  expectSnapRows(snaps[3],
                 {"U]se: Classic", "", "D]elay: 120", "T]ext to be printed:", "Hello, world",
                  "S]peed: 55", "C]olor of text: 12"},
                 3);
  expectSnapRows(snaps[4], {"W]ait for key after execution: No"}, 3);
  expectSnapRows(snaps[5], {"1. Verify on copy: (1=ON, 0=OFF) 1"}, 2);
  expectSnapRows(snaps[6],
                 {"S]ort by: Extension", "Sort O]rder: Descending", "D]irectories Not First.", "",
                  "Don't Use P]ages", "", "Use B]are Format", "Don't Use Wide Screen"},
                 2);
  expectSnapRows(snaps[7],
                 {"F]loppy Disk Drives: 3", "", "Floppy Drive 1 ]", "Name: A", "Type: 3,5",
                  "Size(KB): 1440", "Floppy Drive 2 ]", "Name: B", "Type: 5,2", "Size(KB): 1200",
                  "Floppy Drive 3 ]", "Name: C", "Type: 3,5", "Size(KB): 720", ""},
                 3);
  expectSnapRows(snaps[8],
                 {"Options for Floppy Drive  1", "", "N]ame:A", "T]ype:3,5", "S]ize(KB): 1440"});
  expectSnapRows(snaps[9],
                 {"Options for Floppy Drive  2", "", "N]ame:B", "T]ype:5,2", "S]ize(KB): 1200"});
  expectSnapRows(snaps[10],
                 {"Options for Floppy Drive  3", "", "N]ame:C", "T]ype:3,5", "S]ize(KB): 720"});
  expectSnapRows(snaps[11], {"Path: C:\\DOS;C:\\VEX3"}, 3);
  expectSnapRows(snaps[12], {"S]upport for Password Analyzer: Yes"});
  // Saved again unchanged: the compression switch, hidden on the screens, kept its value.
  EXPECT_EQ(c.read("VEX3/SETUP.DAT"), kEverythingChanged);
  EXPECT_EQ(c.read("VEX3/SETPATH.BAT"), "PATH=C:\\DOS;C:\\VEX3\r\n");
}

TEST(SetupRoundTrip, OneBlankPathWritesRemNothingAndReadsBackAsTheKeyword) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  c.write("VEX3/SETPATH.BAT", "PATH=C:\\DOS\r\n");
  {
    ShellRun run(c, "vsetup{Enter}6{Enter} {Enter}8{Enter}");
    EXPECT_EQ(run.runShell(), 3);
  }
  EXPECT_EQ(c.read("VEX3/SETPATH.BAT"), "REM NOTHING\r\n");
  ShellRun again(c, "vsetup{Enter}6{Enter}");
  EXPECT_EQ(again.runShell(), 3);
  EXPECT_EQ(again.rowText(3), "Path: USEDOSPATH");
}

// The files have no escape for a double quote, and room for ten drives: what the screens
// store must still read back as it was written.
TEST(SetupRoundTrip, AQuotedTextAndACountAboveTenReadBack) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  {
    ShellRun run(c,
                 "vsetup{Enter}2{Enter}tsay \"hi\" twice{Enter}{Esc}"
                 "5{Enter}f12{Enter}{Esc}8{Enter}");
    EXPECT_EQ(run.runShell(), 3);
  }
  const std::string written = c.read("VEX3/SETUP.DAT");
  EXPECT_NE(written.find("\r\n60,\"say 'hi' twice\",10,99\r\n"), std::string::npos) << written;
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 10 + 3 * 10);

  ShellRun again(c, "vsetup{Enter}2{Enter}");
  EXPECT_EQ(again.runShell(), 3);
  EXPECT_EQ(again.rowText(7), "say 'hi' twice");
  EXPECT_EQ(again.rowText(8), "S]peed: 10");
  core::Settings s;
  core::loadSettingsFiles(again.console(), s);
  EXPECT_EQ(s.floppyCount, 12);
  EXPECT_EQ(s.pathSetting, "USEDOSPATH");
}

}  // namespace
}  // namespace vex::setup
