// A setup.dat edited by hand with values that no setup screen writes: the shell still
// starts, the setup menu opens, the value can be mended where a screen offers it, and every
// value saved again that nobody changed is written back as it was read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/shell_fixture.h"

namespace vex {
namespace {

// The default setup.dat, one entry per line.
const std::vector<std::string> kDefaults = {"0",         "0", "60,\"VEX 3.0a\",10,99",     "0",
                                            "0",         "1", "\"Name\",\"N\",\"G\",\"\"", "\"/P\"",
                                            "\"\",\"\"", "0"};

std::string fileOf(std::vector<std::string> lines, const std::map<int, std::string>& changed) {
  for (const auto& [line, text] : changed) {
    if (line > static_cast<int>(lines.size())) lines.resize(static_cast<std::size_t>(line));
    lines[static_cast<std::size_t>(line - 1)] = text;
  }
  std::string file;
  for (const std::string& l : lines) file += l + "\r\n";
  return file;
}

struct Case {
  const char* name;
  std::map<int, std::string> edited;  // setup.dat lines as edited by hand (1-based)
  const char* keys;                   // typed in the setup menu, ending with 8 (save)
  std::map<int, std::string> saved;   // the lines that differ from the edited file after
};

class HandEditedSettings : public ::testing::TestWithParam<Case> {};

TEST_P(HandEditedSettings, TheShellStartsAndTheSetupMenuMendsOrKeepsTheValue) {
  const Case& c = GetParam();
  testing::ScratchFolder drive;
  testing::writeDefaultSettings(drive);
  const std::string edited = fileOf(kDefaults, c.edited);
  drive.write("VEX3/SETUP.DAT", edited);

  // An idle at the prompt first, shorter than the default delay: a delay below one poll
  // must not start the screensaver at once.
  testing::ShellRun run(
      drive, std::string("{Idle 50000}{Snap}vsetup{Enter}{Snap}") + c.keys + "{Idle 2}{Snap}");
  EXPECT_EQ(run.runShell(), 3) << run.text();
  ASSERT_EQ(run.snaps().size(), 3u) << run.text();
  EXPECT_NE(run.snaps()[0].find("VEX>_"), std::string::npos) << run.snaps()[0];
  EXPECT_NE(run.snaps()[1].find("8. Back to Prompt"), std::string::npos) << run.snaps()[1];
  EXPECT_NE(run.snaps()[2].find("VEX>_"), std::string::npos) << run.snaps()[2];

  std::vector<std::string> editedLines = kDefaults;
  for (const auto& [line, text] : c.edited) {
    if (line > static_cast<int>(editedLines.size())) {
      editedLines.resize(static_cast<std::size_t>(line));
    }
    editedLines[static_cast<std::size_t>(line - 1)] = text;
  }
  EXPECT_EQ(drive.read("VEX3/SETUP.DAT"), fileOf(editedLines, c.saved));
}

INSTANTIATE_TEST_SUITE_P(
    Values, HandEditedSettings,
    ::testing::Values(
        // The idle limit (delay times 1500 polls) is below one poll: the File screensaver
        // must not start at once, on every start. The delay is mended in the Classic layout.
        Case{"FileSaverDelayBelowOne",
             {{2, "1"}, {3, "0.0001,\"SAVER.BAT\",10,99"}},
             "2{Enter}ud60{Enter}u{Esc}8{Enter}",
             {{3, "60,\"SAVER.BAT\",10,99"}}},
        Case{"FileSaverDelayZero",
             {{2, "1"}, {3, "0,\"SAVER.BAT\",10,99"}},
             "2{Enter}ud600{Enter}u{Esc}8{Enter}",
             {{3, "600,\"SAVER.BAT\",10,99"}}},
        Case{"FileSaverDelayNegative", {{2, "1"}, {3, "-5,\"SAVER.BAT\",10,99"}}, "8{Enter}", {}},
        Case{"ColourZero",
             {{3, "60,\"VEX 3.0a\",10,0"}},
             "2{Enter}c7{Enter}{Esc}8{Enter}",
             {{3, "60,\"VEX 3.0a\",10,7"}}},
        Case{"ColourSixteen",
             {{3, "60,\"VEX 3.0a\",10,16"}},
             "2{Enter}c99{Enter}{Esc}8{Enter}",
             {{3, "60,\"VEX 3.0a\",10,99"}}},
        Case{"ColourSixteenKept", {{3, "60,\"VEX 3.0a\",10,16"}}, "2{Enter}{Esc}8{Enter}", {}},
        Case{"NegativeFloppyCount",
             {{10, "-3"}},
             "5{Enter}f2{Enter}{Esc}8{Enter}",
             {{10, "2"},
              {11, "\"\""},
              {12, "\"\""},
              {13, "0"},
              {14, "\"\""},
              {15, "\"\""},
              {16, "0"}}},
        Case{"NegativeFloppyCountKept", {{10, "-3"}}, "5{Enter}{Esc}8{Enter}", {}},
        // Flags of 2 and a kind of 2: each screen shows them and saves them as read.
        Case{"WaitForKeyTwo", {{6, "2"}}, "3{Enter}{Esc}8{Enter}", {}},
        Case{"VerifyTwo", {{5, "2"}}, "4{Enter}3{Enter}8{Enter}", {}},
        Case{"AnalyzerTwo", {{4, "2"}}, "7{Enter}{Esc}8{Enter}", {}},
        Case{"KindTwo", {{2, "2"}}, "2{Enter}{Esc}8{Enter}", {}},
        // ... and a switch mends them: to 1, then back to 0.
        Case{"WaitForKeyTwoMended", {{6, "2"}}, "3{Enter}w{Esc}8{Enter}", {{6, "1"}}},
        Case{"VerifyTwoMended", {{5, "2"}}, "4{Enter}1{Enter}1{Enter}3{Enter}8{Enter}", {{5, "0"}}},
        Case{"KindTwoMended", {{2, "2"}}, "2{Enter}uu{Esc}8{Enter}", {{2, "0"}}},
        Case{"SecurityLevelFar", {{1, "-1E+30"}}, "8{Enter}", {}}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vex
