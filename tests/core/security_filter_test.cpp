#include "core/security_filter.h"

#include <gtest/gtest.h>

namespace vex::core {
namespace {

struct FilterCase {
  float level;
  const char* line;
  bool refused;
};

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, Decides) {
  const FilterCase& f = GetParam();
  FilterContext context;
  context.floppy1Name = "A";
  context.isFolder = [](std::string_view name) { return name == "GAMES"; };
  EXPECT_EQ(isRefused(f.level, f.line, context), f.refused)
      << "level " << f.level << " line '" << f.line << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Levels, Filter,
    ::testing::Values(
        // Level 0 and any level other than exactly 1, 2 or 3 refuse nothing.
        FilterCase{0, "DEL *.*", false}, FilterCase{0, "FORMAT C:", false},
        FilterCase{2.5f, "DEL *.*", false}, FilterCase{2.5f, "FORMAT C:", false},
        // Level 1 as listed.
        FilterCase{1, "DEL *.*", true}, FilterCase{1, "DELETE *.*", true},
        FilterCase{1, "ERASE *.*", true}, FilterCase{1, "DEL", false},
        FilterCase{1, "DEL A.TXT", false}, FilterCase{1, "DELTREE X", true},
        FilterCase{1, "FORMAT A:", false}, FilterCase{1, "FORMAT C:", true},
        FilterCase{1, "QF", false}, FilterCase{1, "RD", true}, FilterCase{1, "RDX", true},
        FilterCase{1, "COPY", false},
        // Level 1, the normal form: blanks, aliases, every file of a folder.
        FilterCase{1, " DEL *.*", true}, FilterCase{1, "DEL  *.*", true},
        FilterCase{1, "ERA *.*", true}, FilterCase{1, "RMDIR X", true},
        FilterCase{1, "DEL *", true}, FilterCase{1, "DEL .", true},
        FilterCase{1, "DEL GAMES", true}, FilterCase{1, "DEL GAMES\\*.*", true},
        FilterCase{1, "DEL ????????.???", true}, FilterCase{1, "DEL C:", true},
        FilterCase{1, "DEL *.TXT", false}, FilterCase{1, "DEL A*.*", false},
        // Level 2.
        FilterCase{2, "DEL", true}, FilterCase{2, "DELETE", true}, FilterCase{2, "DELTREE", true},
        FilterCase{2, "ERASE X", true}, FilterCase{2, "FORMAT A:", true}, FilterCase{2, "QF", true},
        FilterCase{2, "RD", true}, FilterCase{2, "COPY", false}, FilterCase{2, "ERA", true},
        FilterCase{2, "  DEL", true},
        // Level 3.
        FilterCase{3, "COPY", true}, FilterCase{3, "MOVE", true}, FilterCase{3, "REN", true},
        FilterCase{3, "RENAME", true}, FilterCase{3, "RENDER", true}, FilterCase{3, "MD", true},
        FilterCase{3, "MKDIR X", true}, FilterCase{3, "DIR", false}, FilterCase{3, "TYPE", false},
        FilterCase{3, "COMMAND", true}, FilterCase{3, "COPY A+B C", true},
        FilterCase{3, "COPY CON PRN", true}, FilterCase{2, "COMMAND", false}));

TEST(Filter, QfAtLevelOneOnlyForDriveC) {
  FilterContext context;
  context.floppy1Name = "C";
  EXPECT_TRUE(isRefused(1, "QF", context));
  context.floppy1Name = "c";
  EXPECT_FALSE(isRefused(1, "QF", context));
}

TEST(Filter, NormalForm) {
  EXPECT_EQ(normalForm("  ERASE   A.TXT  "), "DEL A.TXT");
  EXPECT_EQ(normalForm("RMDIR X"), "RD X");
  EXPECT_EQ(normalForm("RENAME A B"), "REN A B");
  EXPECT_EQ(normalForm("DIR"), "DIR");
}

}  // namespace
}  // namespace vex::core
