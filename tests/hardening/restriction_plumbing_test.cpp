// The level the shell loads or sets is the one DOS enforces, and the setup's Path Options
// keeps a path that DOS would read as a redirection or a pipe out of SETPATH.BAT.
#include <gtest/gtest.h>

#include <string>

#include "core/settings.h"
#include "setup/hardware_options.h"
#include "setup/security_level_screen.h"
#include "support/screen_run.h"

namespace vex::setup {
namespace {

using vex::testing::ScreenRun;

TEST(RestrictionPlumbing, LoadingTheSettingsSetsTheLevel) {
  for (const char* level : {"3", "1", "2.5", "0"}) {
    ScreenRun r("");
    std::string setup = r.folder.read("VEX3/SETUP.DAT");
    r.folder.write("VEX3/SETUP.DAT", level + setup.substr(setup.find("\r\n")));
    core::loadSettingsFiles(r.run.console(), r.shell.settings);
    EXPECT_EQ(r.run.files().restriction().level(), std::stof(level)) << level;
  }
}

TEST(RestrictionPlumbing, TheSecurityScreenSetsTheLevelAtOnce) {
  struct Case {
    const char* typed;
    float level;
    bool refusesCopy;
  };
  for (const Case& c :
       {Case{"3", 3, true}, Case{"2", 2, false}, Case{"2.5", 2.5f, false}, Case{"0", 0, false}}) {
    ScreenRun r(std::string(c.typed) + "{Enter}");
    r.run.files().setRestriction(dos::Restriction(1));
    r.from(&SecurityLevelScreen);
    EXPECT_EQ(r.run.files().restriction().level(), c.level) << c.typed;
    EXPECT_EQ(r.run.files().restriction().forbids(dos::ops::kCreate), c.refusesCopy) << c.typed;
  }
}

TEST(PathOptionsMend, APathHoldingARedirectionOrPipeIsNotTaken) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {"C:\\>C:\\VEX3\\SETUP.DAT", "C:\\OLD"},
      {"C:\\DOS>NUL", "C:\\OLD"},
      {"C:\\DOS>>LOG", "C:\\OLD"},
      {"<C:\\IN", "C:\\OLD"},
      {"C:\\DOS|DEL", "C:\\OLD"},
      {"\"C:\\A>B\"", "C:\\OLD"},
      {"C:\\DOS;C:\\BIN", "C:\\DOS;C:\\BIN"},
  };
  for (const Case& c : cases) {
    ScreenRun r(std::string(c.typed) + "{Enter}");
    r.shell.settings.pathSetting = "C:\\OLD";
    r.from(&PathOptionsScreen);
    EXPECT_EQ(r.shell.settings.pathSetting, c.stored) << c.typed;
    EXPECT_EQ(r.run.rowText(1), "SETUP") << c.typed;  // back at the menu, as for any answer
    core::writeSettingsFiles(r.run.console(), r.shell.settings);
    EXPECT_EQ(r.folder.read("VEX3/SETPATH.BAT").find_first_of("<>|"), std::string::npos) << c.typed;
  }
}

}  // namespace
}  // namespace vex::setup
