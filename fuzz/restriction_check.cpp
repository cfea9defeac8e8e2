// The interpreter's restriction check on arbitrary lines: the first byte picks the level,
// the second how many of the next bytes are keys, the rest is a batch file whose first line
// also runs as typed at the prompt. At level 3 the drive stays byte for byte as it was; at
// levels 1 and 2 no folder goes; at every level nothing crashes or hangs.
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "dos/builtins/system_commands.h"
#include "dos/fs/file_system.h"
#include "dos/fs/restriction.h"
#include "dos/interpreter/interpreter.h"
#include "dos/session.h"
#include "fuzz_keyboard.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/screen.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxSteps = 100;
constexpr float kLevels[] = {0, 1, 2, 3, 2.5f};

using vex::fuzz::fail;
using vex::fuzz::FuzzKeyboard;
using vex::fuzz::KeysUsedUp;
using vex::fuzz::readFile;

struct Scratch {
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "vex-fuzz-restrict-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) fail("no scratch folder");
    base = templ;
    drive = base / "C";
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  void freshDrive(const std::string& batch) const {
    std::error_code ec;
    fs::remove_all(drive, ec);
    fs::create_directories(drive / "SUB" / "DEEP");
    fs::create_directories(drive / "EMPTY");
    std::ofstream(drive / "FUZZ.BAT", std::ios::binary) << batch;
    std::ofstream(drive / "A.TXT", std::ios::binary) << "alpha\r\n";
    std::ofstream(drive / "B.TXT", std::ios::binary) << "a longer file\r\n";
    std::ofstream(drive / "SUB" / "C.TXT", std::ios::binary) << "sea\r\n";
  }

  // Kind, mode and content of everything on the drive, stores included.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> t;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(drive, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      struct stat st {};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      std::string entry = (S_ISDIR(st.st_mode) ? "D" : "F") + std::to_string(st.st_mode) + ":";
      if (S_ISREG(st.st_mode)) entry += readFile(it->path());
      t[fs::relative(it->path(), drive).string()] = entry;
    }
    return t;
  }

  static std::size_t folders(const std::map<std::string, std::string>& t) {
    std::size_t n = 0;
    for (const auto& [name, entry] : t) n += entry.starts_with('D') ? 1 : 0;
    return n;
  }

  fs::path base, drive;
};

const Scratch& scratch() {
  static const Scratch s;
  return s;
}

// COMMAND runs a second interpreter; here it gets the same bound and keeps its line checked
// with it.
int boundedCommand(vex::dos::DosSession& session, const vex::dos::builtins::CommandArgs& args) {
  vex::dos::Interpreter child(session);
  child.setMaxSteps(kMaxSteps);
  const auto lines = vex::dos::builtins::commandRunsLines(session, args);
  return lines.empty() ? 0 : child.runLine(lines.front());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const Scratch& s = scratch();
  const float level = kLevels[data[0] % std::size(kLevels)];
  const std::size_t keyCount = std::min<std::size_t>(data[1] % 32, size - 2);
  const std::string keys(reinterpret_cast<const char*>(data) + 2, keyCount);
  const std::string batch(reinterpret_cast<const char*>(data) + 2 + keyCount, size - 2 - keyCount);
  s.freshDrive(batch);
  const auto before = s.tree();

  vex::machine::Screen screen;
  FuzzKeyboard keyboard(keys);
  vex::machine::Clock clock(vex::machine::ClockTime{2003, 12, 24, 18, 5, 42});
  vex::dos::FileSystem files;
  files.mount('C', s.drive);
  files.setCurrentDrive('C');
  files.setAttributeMode(vex::dos::AttributeStore::Mode::kSidecar);
  vex::dos::DosSession session(screen, keyboard, clock, files);
  session.printSpool = s.base / "spool.txt";
  session.commands.add({"COMMAND", &boundedCommand, vex::dos::builtins::flags::kSetsErrorlevel, "",
                        vex::dos::ops::kNone, nullptr, nullptr,
                        &vex::dos::builtins::commandRunsLines});
  files.setRestriction(vex::dos::Restriction(level));

  const std::string firstLine = batch.substr(0, batch.find_first_of("\r\n"));
  for (const bool asBatch : {false, true}) {
    vex::dos::Interpreter interpreter(session);
    interpreter.setMaxSteps(kMaxSteps);
    try {
      if (asBatch) {
        interpreter.runBatch("C:\\FUZZ.BAT", {"*.*", "DEL"});
      } else {
        interpreter.runLine(firstLine);
      }
    } catch (const KeysUsedUp&) {
    } catch (const vex::dos::CtrlBreak&) {
    }
  }

  const auto after = s.tree();
  if (level == 3 && after != before) fail("a line changed a drive at level 3");
  if ((level == 1 || level == 2) && Scratch::folders(after) < Scratch::folders(before)) {
    fail("a folder went at level 1 or 2");
  }
  return 0;
}
