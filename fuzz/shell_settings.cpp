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
#include "core/shell.h"
#include "machine/clock.h"
#include "machine/headless.h"
#include "machine/key_script.h"
#include "machine/random.h"
#include "machine/screen.h"

namespace {

namespace fs = std::filesystem;
using vex::core::Settings;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// One scratch folder per process, removed at exit.
struct Scratch {
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "vex-fuzz-shell-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) fail("no scratch folder");
    path = templ;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

const fs::path& scratch() {
  static const Scratch folder;
  return folder.path;
}

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A fresh drive C: holding only the three settings files.
fs::path freshDrive(const std::string& setup, const std::string& setpath,
                    const std::string& password) {
  const fs::path c = scratch() / "C";
  std::error_code ec;
  fs::remove_all(c, ec);
  fs::create_directories(c / "VEX3");
  writeFile(c / "VEX3" / "SETUP.DAT", setup);
  writeFile(c / "VEX3" / "SETPATH.BAT", setpath);
  writeFile(c / "VEX3" / "PASSWORD.DAT", password);
  return c;
}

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
