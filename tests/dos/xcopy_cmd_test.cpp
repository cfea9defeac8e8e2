// XCOPY on a scratch drive: what it shows, asks and copies (the files and folders made, their
// bytes and dates), its refusals and errorlevels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_fixture.h"

namespace vex::dos {
namespace {

using testing::DosFixture;

class XcopyTest : public DosFixture {
 protected:
  XcopyTest() { interpreter.setMaxSteps(10000); }
  void fixture() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(scratch() / "C")) fs::remove_all(entry, ec);
    write("SRC/A.TXT", "alpha");
    write("SRC/B.DAT", "beta");
    write("SRC/SUB/C.TXT", "gamma");
    fs::create_directories(scratch() / "C" / "SRC" / "EMPTY");
    screen.clear();
    session.errorlevel = 0;
  }
  // Every host file and folder under C:, with the content of files.
  std::string tree() const {
    std::vector<std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(scratch() / "C")) {
      const std::string relative = fs::relative(entry.path(), scratch() / "C").string();
      if (relative.starts_with("SRC")) continue;
      items.push_back(entry.is_directory() ? relative + "/" : relative + "=" + readHost(entry));
    }
    std::sort(items.begin(), items.end());
    std::string out;
    for (const std::string& item : items) out += item + " ";
    return out;
  }
};

struct XcopyCase {
  std::string line;
  std::string keys;
  std::string screen;
  int errorlevel;
  std::string after;        // the drive outside SRC
  std::string before = "";  // made before the run: "DST/A.TXT" holds "old"
};

TEST_F(XcopyTest, CopiesAsksAndRefuses) {
  const std::vector<XcopyCase> cases = {
      {"XCOPY SRC DST", "d",
       "Does DST specify a file name\nor directory name on the target\n(F = file, D = "
       "directory)?D\nReading source file(s)...\nSRC\\A.TXT\nSRC\\B.DAT\n2 File(s) copied",
       0, "DST/ DST/A.TXT=alpha DST/B.DAT=beta "},
      {"XCOPY SRC DST\\ /S", "",
       "Reading source file(s)...\nSRC\\A.TXT\nSRC\\B.DAT\nSRC\\SUB\\C.TXT\n3 File(s) copied", 0,
       "DST/ DST/A.TXT=alpha DST/B.DAT=beta DST/SUB/ DST/SUB/C.TXT=gamma "},
      {"xcopy src dst\\ /s /e", "",
       "Reading source file(s)...\nSRC\\A.TXT\nSRC\\B.DAT\nSRC\\SUB\\C.TXT\n3 File(s) copied", 0,
       "DST/ DST/A.TXT=alpha DST/B.DAT=beta DST/EMPTY/ DST/SUB/ DST/SUB/C.TXT=gamma "},
      {"XCOPY SRC\\*.TXT", "", "Reading source file(s)...\nSRC\\A.TXT\n1 File(s) copied", 0,
       "A.TXT=alpha "},
      {"XCOPY SRC\\A.TXT NEW.TXT", "F",
       "Does NEW.TXT specify a file name\nor directory name on the target\n(F = file, D = "
       "directory)?F\nReading source file(s)...\nSRC\\A.TXT\n1 File(s) copied",
       0, "NEW.TXT=alpha "},
      {"XCOPY SRC\\A.TXT DST", "N",
       "Reading source file(s)...\nOverwrite C:\\DST\\A.TXT (Yes/No/All)?N\n0 File(s) copied", 0,
       "DST/ DST/A.TXT=old ", "DST/A.TXT"},
      {"XCOPY SRC DST /Y", "",
       "Reading source file(s)...\nSRC\\A.TXT\nSRC\\B.DAT\n2 File(s) copied", 0,
       "DST/ DST/A.TXT=alpha DST/B.DAT=beta ", "DST/A.TXT"},
      {"XCOPY SRC DST /P", "ny",
       "Reading source file(s)...\nSRC\\A.TXT (Y/N)?N\nSRC\\B.DAT (Y/N)?Y\nSRC\\B.DAT\n"
       "1 File(s) copied",
       0, "DST/ DST/B.DAT=beta ", "DST/"},
      {"XCOPY SRC SRC\\SUB /S", "", "Cannot perform a cyclic copy", 4, ""},
      {"XCOPY SRC\\A.TXT SRC", "",
       "Reading source file(s)...\nFile cannot be copied onto itself\n0 File(s) copied", 4, ""},
      {"XCOPY NONE.TXT X\\", "",
       "Reading source file(s)...\nFile not found - NONE.TXT\n"
       "0 File(s) copied",
       1, ""},
      {"XCOPY SRC DST\\ /D:1-1-2099", "",
       "Reading source file(s)...\nFile not found - SRC\n0 File(s) copied", 1, ""},
      {"XCOPY NOPE\\A.TXT X\\", "", "Invalid path\n0 File(s) copied", 4, ""},
      {"XCOPY", "", "Invalid number of parameters", 4, ""},
      {"XCOPY SRC /Q", "", "Invalid switch - /Q", 4, ""},
  };
  for (const XcopyCase& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.keys);
    fixture();
    if (c.before == "DST/") fs::create_directories(scratch() / "C" / "DST");
    if (c.before == "DST/A.TXT") write("DST/A.TXT", "old");
    keyboard.type(c.keys);
    try {
      EXPECT_EQ(interpreter.runLine(c.line), c.errorlevel);
    } catch (const testing::NoMoreKeys&) {
      ADD_FAILURE() << "waits for a key";
    }
    EXPECT_EQ(keyboard.pending(), 0u);
    EXPECT_EQ(screenText(), c.screen);
    EXPECT_EQ(tree(), c.after);
  }
}

TEST_F(XcopyTest, ABatchFileReplacesWithoutAskingUnlessToldTo) {
  fixture();
  write("DST/A.TXT", "old");
  write("GO.BAT", "@XCOPY SRC\\A.TXT DST > NUL\r\n");
  EXPECT_EQ(interpreter.runLine("GO"), 0);
  EXPECT_EQ(read("DST/A.TXT"), "alpha");
  write("DST/A.TXT", "old");
  write("ASK.BAT", "@XCOPY SRC\\A.TXT DST /-Y\r\n");
  keyboard.type("n");
  interpreter.runLine("ASK");
  EXPECT_EQ(keyboard.pending(), 0u);
  EXPECT_EQ(read("DST/A.TXT"), "old");
  session.environment.set("COPYCMD", "/-Y");
  keyboard.type("y");
  interpreter.runLine("GO");
  EXPECT_EQ(keyboard.pending(), 0u);
  EXPECT_EQ(read("DST/A.TXT"), "alpha");
}

TEST_F(XcopyTest, KeepsDatesAndClearsTheArchiveBitWithM) {
  fixture();
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(scratch() / "C" / "SRC" / "A.TXT", old);
  ASSERT_EQ(interpreter.runLine("XCOPY SRC\\A.TXT DST\\ /M > NUL"), 0);
  EXPECT_EQ(fs::last_write_time(scratch() / "C" / "DST" / "A.TXT"), old);
  // The source's archive bit is off now: a second /M finds nothing to copy.
  EXPECT_EQ(interpreter.runLine("XCOPY SRC\\A.TXT AGAIN\\ /M > NUL"), 1);
  EXPECT_FALSE(exists("AGAIN/A.TXT"));
  EXPECT_EQ(interpreter.runLine("XCOPY SRC\\A.TXT AGAIN\\ > NUL"), 0);
  EXPECT_EQ(read("AGAIN/A.TXT"), "alpha");
}

}  // namespace
}  // namespace vex::dos
