#include "core/prompt_editor.h"

#include <gtest/gtest.h>

#include "machine/keyboard.h"
#include "support/shell_fixture.h"

namespace vex::core {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;
namespace keys = machine::keys;

struct EditCase {
  const char* name;
  std::string start;
  int startPos;
  std::vector<std::string> keys;
  std::string text;
  int pos;
};

class PromptEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(PromptEdit, KeyTable) {
  const EditCase& e = GetParam();
  std::string text = e.start;
  int pos = e.startPos;
  for (const auto& k : e.keys) editPromptLine(text, pos, k);
  EXPECT_EQ(text, e.text);
  EXPECT_EQ(pos, e.pos);
}

const std::string kBs(1, keys::kBackspace);

INSTANTIATE_TEST_SUITE_P(
    Cases, PromptEdit,
    ::testing::Values(
        EditCase{
            "InsertBeforeCursor", "", 1, {"a", "b", "c", keys::kLeft, keys::kLeft, "X"}, "aXbc", 3},
        EditCase{"BackspaceInside", "abcd", 3, {kBs}, "acd", 2},
        EditCase{"BackspaceAtStart", "abcd", 1, {kBs}, "abcd", 1},
        EditCase{"LeftAtStart", "ab", 1, {keys::kLeft}, "ab", 1},
        EditCase{"RightStopsAfterEnd", "ab", 3, {keys::kRight, keys::kRight}, "ab", 3},
        EditCase{"UpArrowIsTwoCharacters", "", 1, {keys::kUp}, std::string("\0H", 2), 2},
        EditCase{"EscAndTabAreTyped", "", 1, {"\x1b", "\t"}, "\x1b\t", 3},
        EditCase{"LineHoldsSeventyFive", std::string(75, 'x'), 76, {"y"}, std::string(75, 'x'), 76},
        EditCase{"ExtendedKeyNeedsRoomForBoth",
                 std::string(74, 'x'),
                 75,
                 {keys::kUp},
                 std::string(74, 'x'),
                 75}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(PromptLoop, MarkAndLineAfterEditing) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "abc{Left}{Left}X");
  EXPECT_EQ(run.runShell(), 3);
  EXPECT_EQ(run.rowText(13), "VEX>aX_c");  // the mark covers the character at the cursor
  EXPECT_EQ(run.screen().at(13, 7).ch, '_');
}

// A terminal's keyboard when keys come faster than the line is redrawn: every key typed
// before an idle poll waits in one burst.
class BurstKeyboard final : public machine::Keyboard {
 public:
  std::vector<std::vector<std::string>> bursts;
  std::string poll() override {
    if (current_.empty()) return "";
    std::string key = current_.front();
    current_.erase(current_.begin());
    return key;
  }
  std::string wait() override { return waitIdle(1, false).key; }
  machine::IdleWait waitIdle(std::uint64_t, bool) override {
    if (!current_.empty()) return {poll(), 0};
    if (next_ >= bursts.size()) throw machine::ScriptExhausted{};
    current_ = bursts[next_++];
    return {poll(), 0};
  }
  void pause(int) override {}
  void flush() override {}

 private:
  std::vector<std::string> current_;
  std::size_t next_ = 0;
};

std::vector<std::string> typedKeys(const std::string& text) {
  std::vector<std::string> out;
  for (char ch : text) out.emplace_back(1, ch);
  return out;
}

TEST(PromptLoop, KeysBetweenTwoRedrawsLeaveNoGhostCharacters) {
  const std::vector<std::string> fiveBs(5, kBs);
  std::vector<std::string> leftThenBs = {keys::kLeft, keys::kLeft, keys::kLeft, kBs, kBs, kBs};
  struct Case {
    const char* name;
    std::vector<std::string> burst;
    const char* row;
  };
  const Case cases[] = {
      {"five backspaces", fiveBs, "VEX>abc_"},
      {"the whole line", std::vector<std::string>(8, kBs), "VEX>_"},
      {"inside the line", leftThenBs, "VEX>ab_gh"},
  };
  for (const Case& k : cases) {
    ScratchFolder c;
    vex::testing::writeDefaultSettings(c);
    machine::Screen screen;
    machine::Clock clock(machine::ClockTime{2003, 12, 24, 18, 5, 42});
    machine::Random random;
    dos::FileSystem files;
    files.mount('C', c.path());
    files.setCurrentDrive('C');
    BurstKeyboard keyboard;
    keyboard.bursts = {typedKeys("abcdefgh"), k.burst};
    console::Console con(console::ConsoleDevices{screen, keyboard, clock, random, files, {}});
    EXPECT_THROW(runShell(con), machine::ScriptExhausted);
    std::string row;
    for (int col = 1; col <= machine::kCols; ++col) row += static_cast<char>(screen.at(13, col).ch);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, k.row) << k.name;
  }
}

TEST(PromptLoop, EnterOnAnEmptyLineRedrawsTheHomeScreen) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c, "ab{Backspace}{Backspace}{Enter}");
  EXPECT_EQ(run.runShell(), 3);
  EXPECT_EQ(run.rowText(13), "VEX>_");
  EXPECT_EQ(run.rowText(14), "");
}

TEST(PromptLoop, ScreensaverStartsAfterTheIdleLimitAndAKeyRestartsTheCount) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  std::string setup = c.read("VEX3/SETUP.DAT");
  setup.replace(setup.find("60,"), 3, "10,");
  c.write("VEX3/SETUP.DAT", setup);
  {
    ShellRun run(c, "{Idle 14999}a{Idle 14999}{Snap}");
    EXPECT_EQ(run.runShell(), 3);
    ASSERT_EQ(run.snaps().size(), 1u);
    EXPECT_NE(run.snaps()[0].find("VEX>a_"), std::string::npos);
  }
  {
    ShellRun run(c, "{Idle 15000}{Snap}");
    EXPECT_EQ(run.runShell(), 3);
    ASSERT_EQ(run.snaps().size(), 1u);
    EXPECT_EQ(run.snaps()[0].find("VEX>"), std::string::npos);
  }
}

TEST(PromptLoop, IdleLimit) {
  EXPECT_EQ(idleLimitFor(10), 15000u);
  EXPECT_EQ(idleLimitFor(12.5f), 18750u);
  EXPECT_EQ(idleLimitFor(0), 0u);
  EXPECT_EQ(idleLimitFor(-5), 0u);
}

TEST(PromptLoop, CornerClockLeavesTheCursorWhereItWas) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  ShellRun run(c);
  Shell shell(run.console());
  run.console().locate(7, 9);
  drawCornerClock(shell);
  EXPECT_EQ(run.rowText(1).substr(64), "12.24.2003 18:05");
  EXPECT_EQ(run.attrAt(1, 65), 0x1F);
  EXPECT_EQ(run.attrAt(1, 80), 0x1F);
  EXPECT_EQ(run.screen().cursorRow(), 7);
  EXPECT_EQ(run.screen().cursorColumn(), 9);
}

TEST(PromptLoop, ClockJustAfterMidnight) {
  ScratchFolder c;
  ShellRun run(c, "", machine::ClockTime{2004, 1, 2, 0, 1, 5});
  EXPECT_EQ(dateText(run.console()), "01.02.2004");
  EXPECT_EQ(timeText(run.console()), "00:01");
}

}  // namespace
}  // namespace vex::core
