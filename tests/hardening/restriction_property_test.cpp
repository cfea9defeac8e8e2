// Generated DOS lines and small batch files, spelt every way a user or an adversary might,
// run on a scratch drive: at level 3 the drive's tree stays byte for byte as it was; at
// level 2 no file disappears or shrinks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dos/dos_fixture.h"
#include "dos/fs/restriction.h"

namespace vex::dos {
namespace {

namespace fs = std::filesystem;
using testing::NoMoreKeys;

// Everything under the drive's folder, the stores of attributes, labels and deleted files
// included: kind, host permissions and content.
using Tree = std::map<std::string, std::string>;

class Drive : public testing::DosFixture {
 public:
  using DosFixture::files;
  using DosFixture::keyboard;
  using DosFixture::session;
  using DosFixture::write;

  void TestBody() override {}

  Drive() {
    files.setAttributeMode(AttributeStore::Mode::kSidecar);  // attributes as bytes in the tree
    write("A.TXT", "alpha\r\n");
    write("B.TXT", "a longer file\r\n");
    write("NOEXT", "no extension\r\n");
    write("SUB/C.TXT", "sea\r\n");
    write("SUB/DEEP/D.TXT", "deep\r\n");
    fs::create_directories(scratch() / "C" / "EMPTY");
  }

  Tree tree() const {
    Tree t;
    for (const auto& e : fs::recursive_directory_iterator(scratch() / "C")) {
      const std::string name = fs::relative(e.path(), scratch() / "C").generic_string();
      const auto perms = static_cast<unsigned>(fs::symlink_status(e.path()).permissions());
      const std::string head = std::to_string(perms) + ":";
      t[name] = e.is_directory() ? head + "folder" : head + readHost(e.path());
    }
    return t;
  }

  // Sizes of the files only.
  std::map<std::string, std::uintmax_t> fileSizes() const {
    std::map<std::string, std::uintmax_t> sizes;
    for (const auto& e : fs::recursive_directory_iterator(scratch() / "C")) {
      if (!e.is_regular_file()) continue;
      sizes[fs::relative(e.path(), scratch() / "C").generic_string()] = e.file_size();
    }
    return sizes;
  }

  void run(const std::string& line) {
    keyboard.type(std::string(40, 'y') + "\rEXIT\r");
    Interpreter fresh(session);
    fresh.setMaxSteps(200);
    try {
      fresh.runLine(line);
    } catch (const NoMoreKeys&) {
    } catch (const CtrlBreak&) {
    }
    while (keyboard.pending() > 0) keyboard.poll();
  }
};

// Lines from a vocabulary of commands, separators, names, redirections and routes. With
// overwrite false, nothing is written over an existing name (COPY onto a file stays allowed
// at level 2, as does emptying one with >), and MOVE and REN, which leave a name behind, stay out.
class LineMaker {
 public:
  LineMaker(unsigned seed, bool overwrite) : rng_(seed), overwrite_(overwrite) {}

  std::string line() {
    std::string text = pick(kPrefixes) + command();
    if (chance(3)) text += pick(overwrite_ ? kAnyRedirections : kSafeRedirections);
    return text;
  }

 private:
  std::string command() {
    const std::string sep = pick(kSeparators);
    if (overwrite_ && chance(4)) {
      return pick(kMovers) + sep + pick(kExisting) + " " + pick(kTargets) + pick(kSwitches);
    }
    if (chance(4)) return pick(kCopies) + sep + pick(kExisting) + " " + pick(kNewNames);
    if (chance(5)) return "SET Z=" + pick(kDestroyers);
    return pick(kDestroyers) + sep + pick(kNames) + pick(kSwitches);
  }
  bool chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(rng_) == 1; }
  std::string pick(const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng_)];
  }

  const std::vector<std::string> kPrefixes = {"",
                                              "",
                                              "@",
                                              "  @ ",
                                              "IF EXIST A.TXT ",
                                              "IF NOT ERRORLEVEL 9 ",
                                              "COMMAND /C ",
                                              "COMMAND,/C ",
                                              "COMMAND=/C ",
                                              "IF X==X COMMAND /C ",
                                              "%Z%"};
  const std::vector<std::string> kDestroyers = {
      "DEL",       "del",           "ERASE",    "DELTREE", "DELTREE /Y", "RD",      "RMDIR",
      "ATTRIB +R", "ATTRIB -A +H",  "LABEL C:", "FORMAT",  "FORMAT C:",  "SYS",     "DISKCOPY",
      "UNDELETE",  "UNDELETE /ALL", "MD",       "MKDIR",   "TYPE",       "DIR",     "ECHO",
      "SORT",      "FC A.TXT",      "PRINT",    "CD",      "VER",        "DEL.EXE", "ERASE\\"};
  const std::vector<std::string> kMovers = {"MOVE", "REN", "RENAME", "COPY", "COPY /Y", "MOVE /Y"};
  const std::vector<std::string> kCopies = {"COPY", "copy", "COPY /V"};
  const std::vector<std::string> kSeparators = {" ", " ", ",", ";", "=", "\t", "  ", " ,; "};
  const std::vector<std::string> kNames = {"A.TXT",
                                           "B.TXT",
                                           "*.*",
                                           "*",
                                           "*.",
                                           "????????.???",
                                           "SUB",
                                           "SUB\\*.*",
                                           "SUB\\DEEP",
                                           ".",
                                           "..",
                                           "C:",
                                           "C:\\",
                                           "EMPTY",
                                           "NUL",
                                           "CON",
                                           "A.TXT+B.TXT",
                                           "\"A.TXT\"",
                                           "%1",
                                           "SUB\\C.TXT",
                                           "C:\\SUB\\DEEP\\D.TXT",
                                           "A.TXT B.TXT",
                                           ""};
  const std::vector<std::string> kExisting = {"A.TXT",       "B.TXT", "*.TXT", "SUB\\C.TXT",
                                              "A.TXT+B.TXT", "NOEXT", "CON"};
  const std::vector<std::string> kTargets = {"A.TXT",      "B.TXT", "SUB",  "Z.TXT",
                                             "SUB\\C.TXT", "NUL",   "EMPTY"};
  const std::vector<std::string> kNewNames = {"NEW.TXT", "SUB\\NEW.TXT", "EMPTY", "NUL", "PRN"};
  const std::vector<std::string> kSwitches = {"", "", " /P", " /S", "/Y", " /Q"};
  const std::vector<std::string> kSafeRedirections = {" >NUL",      " >>A.TXT",     " <A.TXT",
                                                      " >>NEW.TXT", ">>SUB\\C.TXT", " > PRN"};
  const std::vector<std::string> kAnyRedirections = {" >NUL",     " >>A.TXT",    " <A.TXT",
                                                     " >A.TXT",   ">SUB\\C.TXT", " >NEW.TXT",
                                                     ">EMPTY\\X", " 2>A.TXT"};

  std::mt19937 rng_;
  bool overwrite_;
};

// A few batch files made of generated lines, written before the level is set; the lines
// then also run by name and through CALL.
std::vector<std::string> writeBatchFiles(Drive& d, LineMaker& make) {
  std::vector<std::string> runs;
  for (int b = 0; b < 4; ++b) {
    std::string content = b % 2 == 0 ? "@ECHO OFF\r\n" : "";
    for (int l = 0; l < 6; ++l) content += make.line() + "\r\n";
    const std::string name = "T" + std::to_string(b);
    d.write(name + ".BAT", content);
    runs.push_back(b % 2 == 0 ? name + " *.* A.TXT" : "CALL " + name + " DEL");
  }
  return runs;
}

TEST(RestrictionProperty, LevelThreeLeavesTheTreeByteForByte) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Drive d;
    LineMaker make(seed, /*overwrite=*/true);
    const std::vector<std::string> batches = writeBatchFiles(d, make);
    const Tree before = d.tree();
    d.files.setRestriction(Restriction(3));
    for (const std::string& run : batches) {
      d.run(run);
      ASSERT_EQ(d.tree(), before) << "seed " << seed << ": " << run;
    }
    for (int i = 0; i < 40; ++i) {
      const std::string line = make.line();
      d.run(line);
      ASSERT_EQ(d.tree(), before) << "seed " << seed << ": " << line;
    }
  }
}

TEST(RestrictionProperty, LevelTwoLosesNoFileAndShrinksNone) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Drive d;
    LineMaker make(seed, /*overwrite=*/false);
    const std::vector<std::string> batches = writeBatchFiles(d, make);
    d.files.setRestriction(Restriction(2));
    std::vector<std::string> lines = batches;
    for (int i = 0; i < 40; ++i) lines.push_back(make.line());
    // The files that were there at the start; what the lines made may be written over.
    const auto before = d.fileSizes();
    for (const std::string& line : lines) {
      d.run(line);
      const auto after = d.fileSizes();
      for (const auto& [name, size] : before) {
        const auto found = after.find(name);
        ASSERT_NE(found, after.end()) << "seed " << seed << ": [" << line << "] lost " << name;
        ASSERT_GE(found->second, size) << "seed " << seed << ": [" << line << "] shrank " << name;
      }
    }
  }
}

}  // namespace
}  // namespace vex::dos
