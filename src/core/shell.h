// The shell's state for one run and its step loop: each screen is a step that returns the
// next one, so no call stack grows from screen to screen.
#pragma once

#include <string>

#include "console/console.h"
#include "core/settings.h"

namespace vex::core {

struct Shell;
struct Step;
using StepFn = Step (*)(Shell&);
struct Step {
  StepFn run = nullptr;
};

inline constexpr const char* kVersionText = "3.0a";

struct Shell {
  explicit Shell(console::Console& console) : con(console) {}

  console::Console& con;
  Settings settings;
  FixedTables tables;

  // The prompt line and the dispatch (they outlive a screen).
  std::string inputText;
  int cursorPos = 1;
  int promptRow = 13;
  std::string lastKey;
  std::string commandLine;
  std::string commandWord;
  std::string currentDirectory;

  // Parameters handed from one screen to the next.
  int floppyDrive = 0;      // the drive a floppy screen edits
  std::string viewerFile;   // the file the viewer shows
  // Set when this run wrote the hand-off batch.
  bool handedOff = false;
};

// Start-up (seed, tables, settings, colour) and the step loop, until the program ends.
// Returns the exit code: 0 after VEXIT or a hand-off, 255 after the error stop.
int runShell(console::Console& console);

// Runs steps from a first one until a step ends the program; for tests of single screens.
int runSteps(Shell& shell, Step first);

}  // namespace vex::core
