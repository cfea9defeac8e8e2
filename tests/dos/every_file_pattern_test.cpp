// One answer to "does this pattern take every file of a folder", asked by DEL's question, the
// level-1 command rule and the shell's filter alike.
#include "dos/fs/every_file_pattern.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/security_filter.h"
#include "dos/file_command_fixture.h"

namespace vex::dos {
namespace {

struct PatternCase {
  const char* pattern;
  bool everyFile;
};

TEST(EveryFilePattern, Spellings) {
  const auto isFolder = [](std::string_view name) {
    return name == "GAMES" || name == "C:\\GAMES";
  };
  const PatternCase cases[] = {
      {"*.*", true},    {"*", true},        {"*.", true},          {"????????.???", true},
      {"*.???", true},  {"????????", true}, {"????????.*", true},  {"?*.*", true},
      {".", true},      {"..", true},       {"C:", true},          {"C:\\", true},
      {"SUB\\", true},  {"SUB\\*.*", true}, {"C:\\SUB\\*", true},  {"C:SUB\\.", true},
      {"*.* ", true},   {"*.*\t", true},    {"GAMES", true},       {"C:\\GAMES", true},
      {"*.TXT", false}, {"A*.*", false},    {"???", false},        {"???????.???", false},
      {"*.??", false},  {"A.TXT", false},   {"SUB\\A.TXT", false}, {"", false},
      {"*A.*", true},   {"*.*%", true},     {"?*X.*Y", true},      {"*.*.*", true},
      {"   ", false},   {"GAMES2", false},  {"\"*.*\"", false},
  };
  for (const PatternCase& c : cases) {
    EXPECT_EQ(meansEveryFile(c.pattern, isFolder), c.everyFile) << "[" << c.pattern << "]";
  }
}

TEST(EveryFilePattern, WithoutAFolderTestAndWhenTheTestFails) {
  EXPECT_FALSE(meansEveryFile("GAMES"));
  EXPECT_TRUE(meansEveryFile("*.*"));
  const auto throwing = [](std::string_view) -> bool { throw std::runtime_error("no drive"); };
  EXPECT_FALSE(meansEveryFile("GAMES", throwing));
}

// The shell's filter now asks the same function: "DEL *." is a whole folder there too.
TEST(EveryFilePattern, TheShellFilterAgrees) {
  core::FilterContext context;
  context.floppy1Name = "A";
  context.isFolder = [](std::string_view name) { return name == "GAMES"; };
  for (const char* line : {"DEL *.", "DEL *.*", "DEL *", "DEL GAMES", "DEL C:", "DEL ????????"}) {
    EXPECT_TRUE(core::isRefused(1, line, context)) << line;
  }
  for (const char* line : {"DEL *.TXT", "DEL A.TXT", "DEL ???"}) {
    EXPECT_FALSE(core::isRefused(1, line, context)) << line;
  }
}

class DelQuestion : public testing::FileCommandFixture {};

// DEL asks before every pattern the function answers yes for, and only then.
TEST_F(DelQuestion, AskedExactlyForAWholeFolder) {
  for (const char* pattern : {"*", "*.", "C:", ".", "SUB\\"}) {
    SCOPED_TRACE(pattern);
    write("SUB/A.TXT", "a");
    write("SUB/B", "b");
    files.changeDirectory(std::string(pattern) == "SUB\\" ? "\\" : "\\SUB");
    keyboard.type("n");
    EXPECT_EQ(run(std::string("DEL ") + pattern),
              "All files in directory will be deleted!\nAre you sure (Y/N)?n");
    EXPECT_TRUE(exists("SUB/A.TXT"));
    EXPECT_TRUE(exists("SUB/B"));
    files.changeDirectory("\\");
  }
  write("SUB/A.TXT", "a");
  EXPECT_EQ(run("DEL SUB\\*.TXT"), "");
  EXPECT_FALSE(exists("SUB/A.TXT"));
  EXPECT_TRUE(exists("SUB/B"));
}

}  // namespace
}  // namespace vex::dos
