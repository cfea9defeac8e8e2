// The key that ends an accessory is used up: the home screen's prompt line starts empty.
#include <gtest/gtest.h>

#include "support/shell_fixture.h"

namespace vex::accessories {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

TEST(EndingKey, NeverReachesThePromptLine) {
  const char* scripts[] = {
      "vclock{Enter}x",
      "VCLOCK{Enter}{F1}",
      "vclock{Enter}{Idle 9}{Enter}",
      "vhelp{Enter}x",
      "vhelp{Enter}{Left}",
      "vhelp{Enter}{Enter}",
      "vcalc{Enter}q",
      "vcalc{Enter}7Q",
      "vss{Enter}x",
      "vss{Enter}{Idle 4}{Up}",
      "vss{Enter}{Idle 2}{Enter}",
  };
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    ShellRun run(c, script);
    EXPECT_EQ(run.runShell(), 3);
    EXPECT_EQ(run.rowText(2), "Quenlar Operating System v. 3.0a");
    EXPECT_EQ(run.rowText(13), "VEX>_");
    EXPECT_EQ(run.rowText(14), "");
    EXPECT_TRUE(run.commandsRun().empty());
    EXPECT_FALSE(c.exists("VEX3/END_do.bat"));
  }
}

}  // namespace
}  // namespace vex::accessories
