// Every command of the table answers /? with its help and does nothing else; the texts fit
// the screen, and HELP lists each one by its first line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dos/builtins/command_table.h"
#include "dos/dos_fixture.h"

namespace vex::dos {
namespace {

using testing::DosFixture;

// Everything a command could change: every host entry under the scratch folder with its
// bytes, the environment, the current drive and folder, the clock's offset and the echo.
struct MachineState {
  std::map<std::string, std::string> entries;
  std::vector<std::pair<std::string, std::string>> environment;
  char drive = 0;
  std::string folder;
  std::int64_t clockOffset = 0;
  bool echo = true;
  bool operator==(const MachineState&) const = default;
};

class HelpTextsTest : public DosFixture {
 protected:
  HelpTextsTest() {
    write("A.TXT", "alpha\r\n");
    write("SUB/B.TXT", "beta\r\n");
    write("LOCK.TXT", "kept");
    session.environment.set("COPYCMD", "/Y");
    files.changeDirectory("SUB");
  }

  MachineState state() const {
    MachineState s;
    for (const auto& e : fs::recursive_directory_iterator(scratch())) {
      const std::string name = fs::relative(e.path(), scratch()).string();
      s.entries[name] = e.is_regular_file() ? readHost(e.path()) : "<dir>";
    }
    s.environment = session.environment.entries();
    s.drive = files.currentDrive();
    s.folder = files.currentFolder('C');
    s.clockOffset = clock.offset();
    s.echo = interpreter.echo();
    return s;
  }

  // What the screen shows of a help text.
  static std::string shown(std::string_view help) {
    std::string text;
    for (char c : help) {
      if (c != '\r') text += c;
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
};

TEST_F(HelpTextsTest, EveryRowShowsItsHelpAndChangesNothing) {
  const MachineState before = state();
  for (const builtins::CommandRow& row : session.commands.rows()) {
    for (const std::string& line : {std::string(row.name) + " /?", std::string(row.name) + "/?"}) {
      SCOPED_TRACE(line);
      screen.clear();
      keyboard.type("Y\r");  // a command that asks anything would take these
      interpreter.runLine(line);
      EXPECT_EQ(screenText(), shown(row.help));
      EXPECT_EQ(keyboard.pending(), 2u);
      EXPECT_TRUE(state() == before);
      while (keyboard.pending() > 0) keyboard.wait();
    }
  }
}

TEST_F(HelpTextsTest, EveryHelpFitsTheScreenAndHasAUsageLine) {
  for (const builtins::CommandRow& row : session.commands.rows()) {
    SCOPED_TRACE(std::string(row.name));
    const std::string text = shown(row.help);
    std::size_t lines = 0;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find('\n', start);
      const std::string_view one = std::string_view(text).substr(start, end - start);
      EXPECT_LE(one.size(), static_cast<std::size_t>(machine::kCols)) << one;
      ++lines;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    // With the prompt after it, the whole text stays on the screen.
    EXPECT_LT(lines, static_cast<std::size_t>(machine::kRows));
    // The description, an empty line, then the command's own usage.
    EXPECT_NE(text.find("\n\n"), std::string::npos);
    EXPECT_NE(text.find(std::string(row.name)), std::string::npos);
  }
}

TEST_F(HelpTextsTest, HelpListsEveryRowByTheFirstLineOfItsText) {
  interpreter.runLine("HELP > LIST.TXT");
  const std::string list = read("SUB/LIST.TXT");
  for (const builtins::CommandRow& row : session.commands.rows()) {
    SCOPED_TRACE(std::string(row.name));
    std::string name(row.name);
    name.resize(std::max<std::size_t>(name.size() + 1, 9), ' ');
    const std::string line =
        "\r\n" + name + std::string(row.help.substr(0, row.help.find("\r\n"))) + "\r\n";
    EXPECT_NE(list.find(line), std::string::npos);
  }
}

}  // namespace
}  // namespace vex::dos
