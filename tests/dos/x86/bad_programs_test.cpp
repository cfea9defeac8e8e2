// Programs that go wrong or files that are no programs: one clear line, the session goes
// on, nothing outside the program is touched.
#include <sys/stat.h>

#include "dos/x86/x86_fixture.h"

namespace vex::dos::testing {
namespace {

class BadProgramsTest : public X86Fixture {
 protected:
  // After anything bad, a good program still runs as before.
  void expectSessionGoesOn() {
    install("HELLO.COM");
    screen.clear();
    EXPECT_EQ(run("HELLO"), 7);
    EXPECT_EQ(screenText(), "Hello from a real program!\nTail:[");
  }
};

struct BadRun {
  const char* program;
  const char* line;  // what the screen shows
  int errorlevel;
};

TEST_F(BadProgramsTest, ProgramsThatGoAstray) {
  const BadRun cases[] = {
      {"HALT.COM", "Program halted the computer", 255},
      {"NOWHERE.COM", "Program jumped to D000:0000, where there is no code", 255},
      {"WIPEIVT.COM", "Program jumped to 0000:0000, where there is no code", 255},
      {"WIPEBIOS.COM", "Program wrote over the BIOS", 255},
      {"UNKNOWN.COM", "Function not supported: INT 21h AH=F0h", 255},
      {"DIVIDE.COM", "Divide overflow", 255},
      // Where the program lies depends on the environment's size.
      {"BEYOND.COM", "Program ended by CPU exception 0Dh at 01", 255},
  };
  for (const BadRun& c : cases) {
    SCOPED_TRACE(c.program);
    install(c.program);
    screen.clear();
    const std::string name(c.program, std::string_view(c.program).find('.'));
    EXPECT_EQ(run(name), c.errorlevel);
    EXPECT_TRUE(screenText().starts_with(c.line)) << screenText();
    EXPECT_EQ(screenText().find('\n'), std::string::npos) << screenText();
  }
  expectSessionGoesOn();
}

TEST_F(BadProgramsTest, CtrlCEndsAnEndlessLoop) {
  install("SPIN.COM");
  keyboard.press(std::string(1, machine::keys::kCtrlC));
  run("SPIN");
  EXPECT_EQ(screenText(), "^C");
  expectSessionGoesOn();
}

TEST_F(BadProgramsTest, CtrlCEndsALoopThatCallsDos) {
  install("CHATTER.COM");
  keyboard.press(std::string(1, machine::keys::kCtrlC));
  run("CHATTER");
  // How many dots come first depends on timing, so "^C" may wrap at the 80th column.
  std::string shown = screenText();
  std::erase(shown, '\n');
  EXPECT_TRUE(shown.ends_with("^C")) << shown;
  expectSessionGoesOn();
}

TEST_F(BadProgramsTest, CtrlCEndsOnlyTheChildOfAnExec) {
  install("EXECARG.COM");
  install("SPIN.COM");
  keyboard.press(std::string(1, machine::keys::kCtrlC));
  session.errorlevel = 9;
  // The parent goes on and ends by itself, with the code AH=4Dh gave it.
  EXPECT_EQ(run("EXECARG C:\\SPIN.COM"), 0);
  EXPECT_EQ(screenText(), "^C");
}

TEST_F(BadProgramsTest, CtrlCInABatchFileAsksToEndIt) {
  install("SPIN.COM");
  write("LOOP.BAT", "@SPIN\r\n@ECHO after\r\n");
  keyboard.press(std::string(1, machine::keys::kCtrlC));
  keyboard.type("N");
  run("LOOP");
  EXPECT_EQ(screenText(), "^C\nTerminate batch job (Y/N)? N\nafter");
}

std::string mzHeader(std::uint16_t lastPage, std::uint16_t pages, std::uint16_t relocations,
                     std::uint16_t headerParagraphs, std::uint16_t minExtra,
                     std::uint16_t relocationTable = 0x1C) {
  std::string h(0x20, '\0');
  auto put = [&](std::size_t at, std::uint16_t v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>(v >> 8);
  };
  h[0] = 'M';
  h[1] = 'Z';
  put(2, lastPage);
  put(4, pages);
  put(6, relocations);
  put(8, headerParagraphs);
  put(0x0A, minExtra);
  put(0x0C, 0xFFFF);
  put(0x10, 0x100);
  put(0x18, relocationTable);
  return h;
}

TEST_F(BadProgramsTest, DamagedExeFiles) {
  const std::string code("\xB8\x00\x4C\xCD\x21", 5);  // mov ax, 4C00h; int 21h
  std::string pastImage = mzHeader(0x25, 1, 1, 2, 0) + code;
  pastImage[0x1C] = '\x00';  // a relocation at 0x0F00:0, far outside the image
  pastImage[0x1E] = '\x00';
  pastImage[0x1F] = '\x0F';
  const struct {
    const char* what;
    std::string file;
    const char* line;
  } cases[] = {
      {"too short for a header", "MZ\x01", "Program has a damaged header"},
      {"pages beyond the file", mzHeader(0x25, 40, 0, 2, 0) + code, "Program file is truncated"},
      {"no image behind the header", mzHeader(0x20, 1, 0, 2, 0), "Program has a damaged header"},
      {"last page count too large", mzHeader(600, 1, 0, 2, 0) + code,
       "Program has a damaged header"},
      {"relocation table past the header", mzHeader(0x25, 1, 50, 2, 0) + code,
       "Program has a damaged header"},
      {"relocation outside the image", pastImage, "Program has a damaged header"},
      {"more memory than there is", mzHeader(0x25, 1, 0, 2, 0xF000) + code,
       "Program too big to fit in memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write("BAD.EXE", c.file);
    screen.clear();
    EXPECT_EQ(run("BAD"), 1);
    EXPECT_EQ(screenText(), c.line);
  }
  // The same header whole runs.
  write("GOOD.EXE", mzHeader(0x25, 1, 0, 2, 0) + code);
  EXPECT_EQ(run("GOOD"), 0);
  expectSessionGoesOn();
}

TEST_F(BadProgramsTest, OpenGivesDosErrorsAndNeverBlocks) {
  install("OPENARG.COM");
  write("PLAIN.TXT", "x");
  write("SUB/KEEP.TXT", "x");
  ASSERT_EQ(::mkfifo((scratch() / "C" / "PIPE").c_str(), 0600), 0);
  const struct {
    const char* name;
    int errorlevel;
  } cases[] = {
      {"PLAIN.TXT", 0},
      {"NOSUCH.TXT", 2},
      {"NOPE\\X.TXT", 3},
      {"SUB", 5},
      {"PIPE", 5},                     // a FIFO is refused, never opened
      {"..\\..\\..\\etc\\passwd", 3},  // .. stops at the root: C:\ETC is not there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(std::string("OPENARG ") + c.name), c.errorlevel);
  }
}

TEST_F(BadProgramsTest, ProgramsLargerThanMemoryAreTooBig) {
  write("BIG.COM", std::string(70000, '\x90'));
  EXPECT_EQ(run("BIG"), 1);
  // An .EXE whose header claims a megabyte, and that is that long.
  std::string exe = mzHeader(0, 2048, 0, 2, 0);
  exe.resize(2048 * 512, '\x90');
  write("HUGE.EXE", exe);
  EXPECT_EQ(run("HUGE"), 1);
  EXPECT_EQ(screenText(), "Program too big to fit in memory\nProgram too big to fit in memory");
}

TEST_F(BadProgramsTest, ExeNamedFileWithoutTheMarkIsNotRun) {
  write("TEXT.EXE", "just some text");
  EXPECT_EQ(run("TEXT"), 1);
  EXPECT_EQ(screenText(), "This program cannot be run here");
}

}  // namespace
}  // namespace vex::dos::testing
