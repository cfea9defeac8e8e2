// The batch language as real batch files use it, run headless: each row a few files, a line
// typed at the prompt and the screen it leaves (worked out by hand from the DOS manuals).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_fixture.h"
#include "dos/fs/restriction.h"

namespace vex::dos {
namespace {

using testing::DosFixture;

struct Row {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // host path, content
  std::string line;                                        // typed at the prompt
  std::string screen;
  std::vector<std::pair<std::string, std::string>> after = {};  // host path, content
};

class BatchLanguage : public DosFixture {
 protected:
  BatchLanguage() { interpreter.setMaxSteps(10000); }

  void check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(scratch() / "C")) {
        std::filesystem::remove_all(entry.path(), ec);
      }
      for (const auto& [path, content] : row.files) write(path, content);
      session.environment = Environment();
      session.errorlevel = 0;
      screen.clear();
      interpreter.runLine(row.line);
      EXPECT_EQ(screenText(), row.screen);
      for (const auto& [path, content] : row.after) EXPECT_EQ(read(path), content) << path;
      EXPECT_FALSE(interpreter.inBatch());
    }
  }
};

const std::pair<std::string, std::string> kLetters = {"N.TXT", "b\r\na\r\nc\r\n"};

TEST_F(BatchLanguage, Pipes) {
  check({
      {"one stage's output is the next one's input", {kLetters}, "TYPE N.TXT | SORT", "a\nb\nc"},
      {"three stages, no blanks", {kLetters}, "TYPE N.TXT|SORT|SORT /R", "c\nb\na"},
      {"redirections on either side",
       {kLetters},
       "SORT < N.TXT | SORT /R > OUT.TXT",
       "",
       {{"OUT.TXT", "c\r\nb\r\na\r\n"}}},
      {"a | inside double quotes is text", {}, "ECHO \"a|b\"", "\"a|b\""},
      {"a pipe into a missing program",
       {kLetters},
       "TYPE N.TXT | NOSUCH",
       "Bad command or file name"},
      {"a | at the end of the line", {}, "DIR |", "Syntax error"},
      {"||", {}, "ECHO a || SORT", "Syntax error"},
      {"in a batch file",
       {kLetters, {"T.BAT", "@ECHO OFF\r\nTYPE N.TXT | SORT /R\r\nECHO done\r\n"}},
       "T",
       "c\nb\na\ndone"},
      {"in a batch file run by CALL",
       {kLetters,
        {"T.BAT", "@ECHO OFF\r\nCALL U\r\nECHO back\r\n"},
        {"U.BAT", "TYPE N.TXT | SORT\r\n"}},
       "T",
       "a\nb\nc\nback"},
      {"IF's command is the first stage",
       {kLetters},
       "IF EXIST N.TXT TYPE N.TXT | SORT /R",
       "c\nb\na"},
      {"a batch line's echo shows the pipe",
       {kLetters, {"T.BAT", "TYPE N.TXT | SORT\r\n"}},
       "T",
       "\nC:\\>TYPE N.TXT | SORT\na\nb\nc"},
  });
}

TEST_F(BatchLanguage, APipeWithARefusedStageRunsNoStage) {
  write("A.TXT", "a\r\n");
  files.setRestriction(Restriction(1));
  keyboard.type("k");
  interpreter.runLine("ECHO x >>A.TXT | DEL *.*");
  EXPECT_EQ(screenText(), "Security Restrictions: This command not allowed!");
  EXPECT_EQ(read("A.TXT"), "a\r\n");
  EXPECT_EQ(session.errorlevel, 1);
}

}  // namespace
}  // namespace vex::dos
