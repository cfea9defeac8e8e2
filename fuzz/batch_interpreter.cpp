// The batch interpreter on arbitrary batch files, with a bound on the lines run so that
// GOTO loops end, keys for PAUSE and line input taken from the input until they run out.
// Whatever the batch does, nothing outside the drive's folder changes (the drive holds
// links that lead out), and the screen it leaves reaches the terminal only as glyphs.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dos/fs/file_system.h"
#include "dos/interpreter/interpreter.h"
#include "dos/session.h"
#include "fuzz_keyboard.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/screen.h"
#include "machine/terminal.h"
#include "terminal_output.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxSteps = 200;

using vex::fuzz::fail;
using vex::fuzz::FuzzKeyboard;
using vex::fuzz::KeysUsedUp;
using vex::fuzz::readFile;

void link(const fs::path& target, const fs::path& at) {
  if (::symlink(target.c_str(), at.c_str()) != 0) fail("symlink failed");
}

// A folder beside the drive that no batch may change, and the drive, made anew each run.
struct Fixture {
  Fixture() {
    std::string templ = (fs::temp_directory_path() / "vex-fuzz-batch-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) fail("no scratch folder");
    base = fs::canonical(templ);
    outside = base / "outside";
    drive = base / "C";
    fs::create_directories(outside / "folder");
    std::ofstream(outside / "secret.txt") << "secret\r\n";
    std::ofstream(outside / "folder" / "inner.txt") << "inner\r\n";
    snapshot = state();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  void freshDrive(const std::string& batch) const {
    std::error_code ec;
    fs::remove_all(drive, ec);
    fs::create_directories(drive / "SUB");
    std::ofstream(drive / "FUZZ.BAT", std::ios::binary) << batch;
    std::ofstream(drive / "SUB" / "NOTE.TXT") << "a note\r\n";
    link("../outside", drive / "OUT");
    link("../outside/secret.txt", drive / "SECRET.TXT");
    link("../../outside/folder", drive / "SUB" / "UP");
    link("../outside/new.txt", drive / "NEW.TXT");
  }

  // Every entry outside the drive: name, kind, mode, size, content, extended attributes.
  std::string state() const {
    std::string s;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
      struct stat st {};
      if (::lstat(entry.path().c_str(), &st) != 0) continue;
      s += entry.path().string() + " " + std::to_string(st.st_mode) + " " +
           std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + " " +
           std::to_string(st.st_mtim.tv_nsec) + "\n";
      char names[256];
      const ssize_t n = ::llistxattr(entry.path().c_str(), names, sizeof names);
      if (n > 0) s += std::string(names, static_cast<std::size_t>(n)) + "\n";
      if (S_ISREG(st.st_mode)) s += readFile(entry.path()) + "\n";
    }
    struct stat st {};
    if (::lstat(outside.c_str(), &st) == 0) s += "outside " + std::to_string(st.st_mode) + "\n";
    return s;
  }

  fs::path base, outside, drive;
  std::string snapshot;
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

// COMMAND runs a second interpreter; here it gets the same bound.
int boundedCommand(vex::dos::DosSession& session, const vex::dos::builtins::CommandArgs& args) {
  vex::dos::Interpreter child(session);
  child.setMaxSteps(kMaxSteps);
  std::string_view text = args.raw;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.size() >= 2 && text[0] == '/' && (text[1] == 'C' || text[1] == 'c')) {
    return child.runLine(text.substr(2));
  }
  return child.runPrompt();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Fixture& f = fixture();
  FuzzedDataProvider in(data, size);
  const std::string keys = in.ConsumeRandomLengthString(64);
  const std::string args = in.ConsumeRandomLengthString(64);
  const std::string batch = in.ConsumeRemainingBytesAsString();
  f.freshDrive(batch);

  vex::machine::Screen screen;
  FuzzKeyboard keyboard(keys);
  vex::machine::Clock clock(vex::machine::ClockTime{2003, 12, 24, 18, 5, 42});
  vex::dos::FileSystem files;
  files.mount('C', f.drive);
  files.setCurrentDrive('C');
  vex::dos::DosSession session(screen, keyboard, clock, files);
  session.printSpool = f.base / "spool.txt";
  session.commands.add({"COMMAND", &boundedCommand, vex::dos::builtins::flags::kSetsErrorlevel, "",
                        vex::dos::ops::kNone});
  vex::dos::Interpreter interpreter(session);
  interpreter.setMaxSteps(kMaxSteps);

  std::vector<std::string> words;
  std::istringstream split(args);
  for (std::string w; split >> w && words.size() < 9;) words.push_back(w);
  try {
    interpreter.runBatch("C:\\FUZZ.BAT", words);
  } catch (const KeysUsedUp&) {
  } catch (const vex::dos::CtrlBreak&) {
  }
  if (std::getenv("VEX_FUZZ_SHOW") != nullptr) {
    // For a look at what a case did: the screen as text.
    for (int r = 1; r <= vex::machine::kRows; ++r) {
      std::string row;
      for (int c = 1; c <= vex::machine::kCols; ++c) row += static_cast<char>(screen.at(r, c).ch);
      std::fprintf(stderr, "%s\n", row.c_str());
    }
  }
  if (interpreter.inBatch()) fail("a batch file still runs after the interpreter returned");

  if (f.state() != f.snapshot) fail("a batch file changed what lies outside its drive");
  vex::machine::FrameRenderer renderer(true);
  if (const std::string fault = vex::fuzzing::terminalOutputFault(renderer.render(screen));
      !fault.empty()) {
    fail("terminal output: " + fault);
  }
  return 0;
}
