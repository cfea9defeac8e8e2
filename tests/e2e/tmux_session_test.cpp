// The tmux helper itself, on small shell commands, so that an end-to-end failure points
// at the program and not at the harness.
#include "e2e/tmux_session.h"

#include <gtest/gtest.h>

namespace vex::test {
namespace {

TEST(TmuxSession, RunsACommandAndReadsItsScreen) {
  TmuxSession session({"/bin/sh", "-c", "printf 'hello there'; read line; echo \"got $line\""});
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.waitForText("hello there"));
  session.sendText("a 'quoted' é");
  session.sendKeys({"Enter"});
  EXPECT_TRUE(session.waitForText("got a 'quoted' é"));
  EXPECT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitStatus(), 0);
}

TEST(TmuxSession, WindowIs80By25) {
  TmuxSession session({"/bin/sh", "-c", "stty size; sleep 5"});
  ASSERT_TRUE(session.started());
  EXPECT_TRUE(session.waitForText("25 80"));
  const auto rows = session.rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].substr(0, 5), "25 80");
  EXPECT_EQ(rows[0].size(), 80u);
}

TEST(TmuxSession, ArgumentsReachTheCommandUnparsed) {
  // The shell only prints its arguments and stays, so the text cannot race the pane's end.
  TmuxSession session({"/bin/sh", "-c", "printf '[%s]' \"$@\"; sleep 5", "sh", "two words",
                       "$HOME", "semi;colon"});
  ASSERT_TRUE(session.started());
  EXPECT_TRUE(session.waitForText("[two words][$HOME][semi;colon]"));
}

TEST(TmuxSession, EnvironmentAndExitStatus) {
  TmuxSession::Options options;
  options.env = {{"VEX_E2E_VALUE", "forty two"}};
  TmuxSession session({"/bin/sh", "-c", "echo \"[$VEX_E2E_VALUE] [$TERM]\"; sleep 0.5; exit 7"}, options);
  ASSERT_TRUE(session.started());
  EXPECT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitStatus(), 7);
  EXPECT_TRUE(session.waitForText("[forty two] [tmux-256color]"));
}

TEST(TmuxSession, ColoursAndCursor) {
  TmuxSession session({"/bin/sh", "-c", "printf '\\033[31mred\\033[0m\\033[3;5H'; sleep 5"});
  ASSERT_TRUE(session.started());
  ASSERT_TRUE(session.waitForText("red"));
  EXPECT_NE(session.capture(true).find("\x1b[31mred"), std::string::npos);
  EXPECT_TRUE(session.waitUntil([&](const std::string&) { return session.cursor().row == 3; }));
  const auto cursor = session.cursor();
  EXPECT_EQ(cursor.row, 3);
  EXPECT_EQ(cursor.col, 5);
}

TEST(TmuxSession, TimesOutOnTextThatNeverComes) {
  TmuxSession session({"/bin/sh", "-c", "sleep 5"});
  ASSERT_TRUE(session.started());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(session.waitForText("never", std::chrono::milliseconds(200)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(session.exitStatus(), -1);
}

TEST(TmuxSession, KillEndsTheServer) {
  TmuxSession session({"/bin/sh", "-c", "sleep 30"});
  ASSERT_TRUE(session.started());
  session.kill();
  EXPECT_FALSE(session.started());
  EXPECT_NE(session.tmux({"has-session", "-t", "main"}).exitCode, 0);
}

}  // namespace
}  // namespace vex::test
