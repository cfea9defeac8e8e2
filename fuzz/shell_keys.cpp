// The whole shell on its default settings, driven by keys built from the words and keys its
// screens know: every screen, wrapper and accessory ends by the keys running out, VEXIT, a
// hand-off or the error stop, never by a crash or a hang; nothing outside the drive changes
// (the drive holds links that lead out), and the screen reaches the terminal as glyphs.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/shell.h"
#include "machine/clock.h"
#include "machine/headless.h"
#include "machine/key_script.h"
#include "machine/random.h"
#include "machine/screen.h"
#include "machine/terminal.h"
#include "terminal_output.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Fixture {
  Fixture() {
    std::string templ = (fs::temp_directory_path() / "vex-fuzz-keys-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) fail("no scratch folder");
    base = fs::canonical(templ);
    outside = base / "outside";
    drive = base / "C";
    fs::create_directories(outside);
    std::ofstream(outside / "SECRET.TXT") << "secret\r\n";
    snapshot = state();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  void freshDrive() const {
    std::error_code ec;
    fs::remove_all(drive, ec);
    fs::create_directories(drive / "VEX3");
    fs::create_directories(drive / "SUB");
    // A delay of a tenth of a second: 150 idle polls start the screensaver, which polls once
    // per print, so a few hundred polls reach it and end it.
    std::ofstream(drive / "VEX3" / "SETUP.DAT", std::ios::binary)
        << "0\r\n0\r\n0.1,\"VEX 3.0a\",10,99\r\n0\r\n0\r\n1\r\n\"Name\",\"N\",\"G\",\"\"\r\n"
           "\"/P\"\r\n\"\",\"\"\r\n1\r\n\"A\"\r\n\"3,5\"\r\n1440\r\n";
    std::ofstream(drive / "VEX3" / "SETPATH.BAT", std::ios::binary) << "REM NOTHING\r\n";
    std::ofstream(drive / "VEX3" / "PASSWORD.DAT", std::ios::binary) << "\"tester\"\r\n";
    std::ofstream(drive / "SUB" / "X.TXT", std::ios::binary) << "one\r\ntwo\x1b[2J\r\n";
    fs::create_directory_symlink("../outside", drive / "OUT");
    fs::create_symlink("../outside/SECRET.TXT", drive / "LINK.TXT");
  }
  std::string state() const {
    std::string s;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      s += entry.path().string() + " " + std::to_string(st.st_mode) + " " +
           std::to_string(st.st_mtim.tv_nsec) + " " + readFile(entry.path()) + "\n";
    }
    return s;
  }
  fs::path base, outside, drive;
  std::string snapshot;
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

// Key script pieces, split at '|': keys by name, the shell's command words and names of the
// drive's files, and single keys for the screens' choices.
std::vector<std::string> tokens() {
  static const std::string kAll =
      "{Enter}|{Esc}|{Backspace}|{Left}|{Right}|{Up}|{Down}|{Ctrl-C}|{Idle 20}|{Idle 200}|"
      "VSETUP|VSS|VCLOCK|VCALC|VHELP|VEXIT|TYPE|DESTROY|DEL|CD |MD |RD |CD|VER|COPY|DIR|SORT|"
      "SUB|X.TXT|SUB\\X.TXT|OUT|LINK.TXT|OUT\\SECRET.TXT|..|\\|*.*|"
      "0|1|2|3|5|7|8|9|99|-|+|*|/|.|c|m|r|q|y|n|u|d|t|s|f|w|o|p|b| |\"|,|A";
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t bar; (bar = kAll.find('|', start)) != std::string::npos; start = bar + 1) {
    out.push_back(kAll.substr(start, bar - start));
  }
  out.push_back(kAll.substr(start));
  return out;
}

std::string keyScript(FuzzedDataProvider& in) {
  static const std::vector<std::string> kTokens = tokens();
  std::string script;
  while (in.remaining_bytes() > 0) {
    if (in.ConsumeBool()) {
      script += kTokens[in.ConsumeIntegralInRange<std::size_t>(0, kTokens.size() - 1)];
    } else {
      script += "{Byte " + std::to_string(in.ConsumeIntegral<std::uint8_t>()) + "}";
    }
  }
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fixture& f = fixture();
  FuzzedDataProvider in(data, size);
  const std::string script = keyScript(in);
  f.freshDrive();

  vex::machine::Screen screen;
  vex::machine::HeadlessKeyboard keyboard(vex::machine::parseKeyScript(script).events, nullptr);
  vex::machine::Clock clock(vex::machine::ClockTime{2003, 12, 24, 18, 5, 42});
  vex::machine::Random random;
  vex::dos::FileSystem files;
  files.mount('C', f.drive);
  files.setCurrentDrive('C');
  vex::console::Console console(vex::console::ConsoleDevices{screen, keyboard, clock, random, files,
                                                             [](std::string_view) {}});
  try {
    vex::core::runShell(console);
  } catch (const vex::machine::ScriptExhausted&) {
  }
  if (f.state() != f.snapshot) fail("the shell changed what lies outside its drive");
  vex::machine::FrameRenderer renderer(true);
  if (const std::string fault = vex::fuzzing::terminalOutputFault(renderer.render(screen));
      !fault.empty()) {
    fail("terminal output: " + fault);
  }
  return 0;
}
