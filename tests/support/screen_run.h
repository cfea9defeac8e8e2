// One screen of the shell run headless on the default settings, the settings open to view.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings.h"
#include "core/shell.h"
#include "support/shell_fixture.h"

namespace vex::testing {

struct ScreenRun {
  explicit ScreenRun(const std::string& script) : run(folder, script), shell(run.console()) {
    writeDefaultSettings(folder);
    core::loadSettingsFiles(run.console(), shell.settings);
  }
  int from(core::StepFn screen) { return run.runFrom(shell, core::Step{screen}); }

  ScratchFolder folder;
  ShellRun run;
  core::Shell shell;
};

// The screen's rows from row `first` on, each without its trailing blanks.
inline void expectRows(const ShellRun& run, const std::vector<std::string>& rows, int first = 1) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int r = first + static_cast<int>(i);
    EXPECT_EQ(run.rowText(r), rows[i]) << "row " << r;
  }
}

}  // namespace vex::testing
