// The shell started on arbitrary setup.dat, setpath.bat and password.dat bytes and driven
// through the setup menu by a few keys: it ends (by the script running out, VEXIT or the
// error stop) without a crash, and without a hang, which shows as the fuzzer's timeout.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "settings_drive.h"
#include "core/shell.h"
#include "machine/clock.h"
#include "machine/headless.h"
#include "machine/key_script.h"
#include "machine/random.h"
#include "machine/screen.h"

namespace {

namespace fs = std::filesystem;
using vex::core::Settings;

using vex::fuzz::fail;
using vex::fuzz::freshDrive;

struct Machine {
  Machine(const fs::path& c, const std::string& script)
      : keyboard(vex::machine::parseKeyScript(script).events, nullptr),
        clock(vex::machine::ClockTime{2003, 12, 24, 18, 5, 42}),
        console([&]() -> vex::console::Console {
          files.mount('C', c);
          files.setCurrentDrive('C');
          return vex::console::Console(vex::console::ConsoleDevices{
              screen, keyboard, clock, random, files, [](std::string_view) {}});
        }()) {}

  vex::machine::Screen screen;
  vex::machine::HeadlessKeyboard keyboard;
  vex::machine::Clock clock;
  vex::machine::Random random;
  vex::dos::FileSystem files;
  vex::console::Console console;
};

// Keys that move through the home screen, the setup menu and its screens.
std::string keyScript(const std::string& picks) {
  static const char* const kKeys[] = {
      "1",     "2", "3", "4", "5", "6",           "7",    "8",      "9",           "0", "{Enter}",
      "{Esc}", "Y", "N", " ", "-", "{Backspace}", "{Up}", "{Down}", "{Idle 3000}", "A", "."};
  std::string script = "VSETUP{Enter}";
  for (unsigned char p : picks) script += kKeys[p % (sizeof kKeys / sizeof kKeys[0])];
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string setup = in.ConsumeRandomLengthString(1024);
  const std::string setpath = in.ConsumeRandomLengthString(256);
  const std::string password = in.ConsumeRandomLengthString(256);
  const std::string picks = in.ConsumeRandomLengthString(32);
  Machine m(freshDrive(setup, setpath, password), keyScript(picks));
  try {
    vex::core::runShell(m.console);
  } catch (const vex::machine::ScriptExhausted&) {
  }
  return 0;
}
