// The real vex binary in a real 80x25 terminal (tmux).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using vex::test::TmuxSession;

class InTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "vex-tmux-XXXXXX").string();
    dir_ = mkdtemp(templ.data());
    fs::create_directories(dir_ / "C");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // vex on drive C, then the terminal's settings as stty reports them, into a file.
  std::vector<std::string> command() const {
    std::string script = "\"" + std::string(VEX_BINARY) + "\" --drive C=\"" +
                         (dir_ / "C").string() + "\"; echo \"exit=$?\" > \"" +
                         (dir_ / "after").string() + "\"; stty -a >> \"" +
                         (dir_ / "after").string() + "\"";
    return {"/bin/sh", "-c", script};
  }
  std::string after() const {
    std::ifstream in(dir_ / "after");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void expectRestored(TmuxSession& t, const std::string& exitLine) {
    ASSERT_TRUE(t.waitForExit(std::chrono::seconds(5)));
    std::string settings = after();
    EXPECT_NE(settings.find(exitLine), std::string::npos) << settings;
    EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
    EXPECT_NE(settings.find(" echo "), std::string::npos) << settings;
  }
  fs::path dir_;
};

TEST_F(InTerminal, HomeScreenWithItsBlueTitleBarThenVexitRestoresTheTerminal) {
  TmuxSession t(command());
  ASSERT_TRUE(t.started());
  ASSERT_TRUE(t.waitForText("VEX>_"));
  std::vector<std::string> rows = t.rows();
  ASSERT_GE(rows.size(), 13u);
  EXPECT_EQ(rows[0].substr(0, 3), "C:\\");
  EXPECT_EQ(rows[1].substr(0, 32), "Quenlar Operating System v. 3.0a");
  EXPECT_EQ(rows[4].substr(0, 26), "VEXIT             Exit VEX");
  std::string coloured = t.capture(/*withColours=*/true);
  EXPECT_NE(coloured.find("\x1b[44m"), std::string::npos);  // PC blue is ANSI 4
  EXPECT_NE(coloured.find("\x1b[97m"), std::string::npos);  // bright white
  t.sendText("vexit");
  t.sendKeys({"Enter"});
  expectRestored(t, "exit=0");
  EXPECT_TRUE(t.waitForText("Thanks for choosing Tarnwick!"));
}

TEST_F(InTerminal, HandOffRunsTheCommandAndTheShellComesBack) {
  TmuxSession t(command());
  ASSERT_TRUE(t.waitForText("VEX>_"));
  t.sendText("echo hello");
  t.sendKeys({"Enter"});
  ASSERT_TRUE(t.waitForText("Press any key to continue . . ."));
  EXPECT_EQ(t.rows()[13].substr(0, 5), "HELLO");
  t.sendText("x");
  ASSERT_TRUE(t.waitUntil([](const std::string& screen) {
    return screen.find("HELLO") == std::string::npos && screen.find("VEX>_") != std::string::npos;
  }));
}

TEST_F(InTerminal, SmallTerminalGetsAMessageAndAResizeRedraws) {
  TmuxSession::Options small;
  small.cols = 60;
  small.rows = 20;
  TmuxSession t(command(), small);
  ASSERT_TRUE(t.waitForText("80x25"));
  t.resize(80, 25);
  ASSERT_TRUE(t.waitForText("Quenlar Operating System v. 3.0a"));
  EXPECT_TRUE(t.waitForText("VEX>_"));
}

TEST_F(InTerminal, SignalsAtThePromptRestoreTheTerminal) {
  for (const char* signal : {"TERM", "HUP", "INT"}) {
    TmuxSession t(command());
    ASSERT_TRUE(t.waitForText("VEX>_"));
    std::string kill = "pkill -" + std::string(signal) + " -f -- '--drive C=" +
                       (dir_ / "C").string() + "$'";
    ASSERT_EQ(std::system(kill.c_str()), 0) << signal;
    ASSERT_TRUE(t.waitForExit(std::chrono::seconds(5))) << signal;
    std::string settings = after();
    EXPECT_NE(settings.find(" icanon"), std::string::npos) << signal << settings;
    EXPECT_NE(settings.find(" echo "), std::string::npos) << signal;
    fs::remove(dir_ / "after");
  }
}

TEST_F(InTerminal, ASecondVexOnTheSameFolderIsRefused) {
  TmuxSession t(command());
  ASSERT_TRUE(t.waitForText("VEX>_"));
  std::string second = "\"" + std::string(VEX_BINARY) + "\" --headless --drive C=\"" +
                       (dir_ / "C").string() + "\" > \"" + (dir_ / "second").string() + "\" 2>&1";
  int status = std::system(second.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2);
  std::ifstream in(dir_ / "second");
  std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("in use by another vex"), std::string::npos) << message;
  EXPECT_NE(message.find("--drive C="), std::string::npos) << message;
}

}  // namespace
