// TREE on a scratch drive: the box lines and their ASCII form, files with /F, paths and the
// messages, and a tree a hundred folders deep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_fixture.h"
#include "dos/fs/volume_label.h"

namespace vex::dos {
namespace {

using testing::DosFixture;

class TreeTest : public DosFixture {
 protected:
  TreeTest() {
    write("ROOT.TXT", "x");
    write("DOS/A.COM", "x");
    write("DOS/SUB/DEEP.TXT", "x");
    write("GAMES/G.EXE", "x");
    std::filesystem::create_directories(scratch() / "C" / "EMPTY");
  }
  std::string header() const {
    return "Directory PATH listing\r\nVolume Serial Number is " + volumeSerialText(files, 'C') +
           "\r\n";
  }
};

struct TreeCase {
  std::string line;
  std::string output;  // OUT.TXT after the header
};

TEST_F(TreeTest, DrawsFoldersAndFiles) {
  const std::vector<TreeCase> cases = {
      {"TREE > OUT.TXT",
       "C:.\r\n\xc3\xc4\xc4\xc4"
       "DOS\r\n\xb3   \xc0\xc4\xc4\xc4"
       "SUB\r\n\xc3\xc4\xc4\xc4"
       "EMPTY\r\n\xc0\xc4\xc4\xc4"
       "GAMES\r\n"},
      {"TREE /A > OUT.TXT", "C:.\r\n+---DOS\r\n|   \\---SUB\r\n+---EMPTY\r\n\\---GAMES\r\n"},
      {"TREE \\ /F /A > OUT.TXT",
       "C:\\\r\n|   OUT.TXT\r\n|   ROOT.TXT\r\n|\r\n+---DOS\r\n|   |   A.COM\r\n|   |\r\n"
       "|   \\---SUB\r\n|           DEEP.TXT\r\n|\r\n+---EMPTY\r\n\\---GAMES\r\n"
       "        G.EXE\r\n\r\n"},
      {"tree dos /a > OUT.TXT", "C:\\DOS\r\n\\---SUB\r\n"},
      {"TREE GAMES /F /A > OUT.TXT",
       "C:\\GAMES\r\n    G.EXE\r\n\r\nNo subdirectories exist\r\n\r\n"},
      {"TREE EMPTY > OUT.TXT", "C:\\EMPTY\r\nNo subdirectories exist\r\n\r\n"},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(interpreter.runLine(c.line), 0);
    EXPECT_EQ(read("OUT.TXT"), header() + c.output);
  }
  setVolumeLabel(files, 'C', "WORK");
  interpreter.runLine("TREE DOS > OUT.TXT");
  EXPECT_TRUE(read("OUT.TXT").starts_with("Directory PATH listing for Volume WORK\r\n"));
}

TEST_F(TreeTest, Messages) {
  const std::vector<TreeCase> cases = {
      {"TREE NOWHERE", "Invalid path - NOWHERE"},
      {"TREE ROOT.TXT", "Invalid path - ROOT.TXT"},
      {"TREE Q:\\", "Invalid drive specification"},
      {"TREE /X", "Invalid switch - /X"},
      {"TREE DOS GAMES", "Too many parameters - GAMES"},
  };
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.line);
    screen.clear();
    EXPECT_EQ(interpreter.runLine(c.line), 1);
    EXPECT_EQ(screenText(), c.output);
  }
}

TEST_F(TreeTest, AHundredFoldersDeep) {
  std::filesystem::path deep = scratch() / "C" / "D";
  for (int i = 0; i < 100; ++i) deep /= "N";
  std::filesystem::create_directories(deep);
  EXPECT_EQ(interpreter.runLine("TREE D /A > OUT.TXT"), 0);
  const std::string out = read("OUT.TXT");
  // Every level that DOS can name is drawn, one line each, and the command ends normally.
  EXPECT_GE(std::count(out.begin(), out.end(), '\n'), 30);
  EXPECT_NE(out.find("\\---N\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vex::dos
