// Real programs on the CPU: the test programs' output, files and exit codes.
#include "dos/x86/x86_fixture.h"

namespace vex::dos::testing {
namespace {

class ProgramsTest : public X86Fixture {};

TEST_F(ProgramsTest, ComProgramPrintsItsTailAndSetsTheErrorlevel) {
  install("HELLO.COM");
  EXPECT_EQ(run("HELLO one two"), 7);
  EXPECT_EQ(screenText(), "Hello from a real program!\nTail:[ one two");
}

TEST_F(ProgramsTest, ExeProgramIsRelocated) {
  install("HELLOEXE.EXE");
  EXPECT_EQ(run("HELLOEXE"), 42);
  EXPECT_EQ(screenText(), "Hello from an EXE!\nFar call through a relocation");
}

TEST_F(ProgramsTest, ProgramOnPathAndRedirectedOutput) {
  install("HELLO.COM", "BIN/HELLO.COM");
  session.environment.set("PATH", "C:\\BIN");
  EXPECT_EQ(run("HELLO x > OUT.TXT"), 7);
  // The tail keeps the blank before the redirection, as DOS gives it.
  EXPECT_EQ(read("OUT.TXT"), "Hello from a real program!\r\nTail:[ x ");
  EXPECT_EQ(screenText(), "");
}

TEST_F(ProgramsTest, PspFcbsFromTheTail) {
  install("PSP.COM");
  EXPECT_EQ(run("PSP b:one.txt Two.*"), 0);
  EXPECT_EQ(screenText(), "2ONE     TXT|0TWO     ???");
  screen.clear();
  EXPECT_EQ(run("PSP"), 0);
  EXPECT_EQ(screenText(), "0           |0");
}

TEST_F(ProgramsTest, EnvironmentBlockWithTheProgramsPath) {
  install("ENV.COM", "TOOLS/ENV.COM");
  session.environment.set("PATH", "C:\\TOOLS");
  session.environment.set("FOO", "bar baz");
  EXPECT_EQ(run("ENV"), 0);
  EXPECT_EQ(screenText(), "PATH=C:\\TOOLS\nFOO=bar baz\nC:\\TOOLS\\ENV.COM");
}

TEST_F(ProgramsTest, FilterReadsRedirectedInput) {
  install("UPCASE.COM");
  write("IN.TXT", "first line\r\nsecond, last\r\n");
  EXPECT_EQ(run("UPCASE < IN.TXT > OUT.TXT"), 0);
  EXPECT_EQ(read("OUT.TXT"), "FIRST LINE\r\nSECOND, LAST\r\n");
}

TEST_F(ProgramsTest, KeysFromBiosAndLineInput) {
  install("KEYS.COM");
  keyboard.type("a");
  keyboard.type("helo");
  keyboard.press(std::string(1, machine::keys::kBackspace));
  keyboard.type("p\r");
  EXPECT_EQ(run("KEYS"), 0x1E);  // the scan code of A
  EXPECT_EQ(screenText(), "a\nhelp\nLine:help");
}

TEST_F(ProgramsTest, CtrlCInDosInputEndsTheProgram) {
  install("KEYS.COM");
  keyboard.type("a");
  keyboard.press(std::string(1, machine::keys::kCtrlC));
  session.errorlevel = 3;
  run("KEYS");
  EXPECT_EQ(screenText(), "a\n^C");
  EXPECT_EQ(session.errorlevel, 3);
}

TEST_F(ProgramsTest, CtrlCIsAnOrdinaryKeyForTheBios) {
  install("KEYS.COM");
  keyboard.press(std::string(1, machine::keys::kCtrlC));
  keyboard.type("\r");
  EXPECT_EQ(run("KEYS"), 0x2E);  // the scan code of C
  EXPECT_EQ(screenText(), "\x03\n\nLine:");
}

TEST_F(ProgramsTest, ProgramsOwnCtrlCHandlerRunsAndDosRepeatsTheCall) {
  install("BREAK.COM");
  keyboard.press(std::string(1, machine::keys::kCtrlC));
  keyboard.type("z");
  EXPECT_EQ(run("BREAK"), 'z');
  EXPECT_EQ(screenText(), "^C\nz");
}

TEST_F(ProgramsTest, DirectVideoWritesAndBiosVideoShowOnTheScreen) {
  install("VIDEO.COM");
  EXPECT_EQ(run("VIDEO"), 11);
  EXPECT_EQ(screen.at(1, 1), (machine::Cell{'D', 0x1F}));
  EXPECT_EQ(screen.at(1, 6), (machine::Cell{'T', 0x1F}));
  EXPECT_EQ(screen.at(6, 11), (machine::Cell{'T', 0x4E}));
  EXPECT_EQ(screen.at(6, 12), (machine::Cell{'X', 0x4E}));
  EXPECT_EQ(screen.at(6, 14), (machine::Cell{' ', 0x07}));
  EXPECT_EQ(screen.cursorRow(), 6);
  EXPECT_EQ(screen.cursorColumn(), 12);
  EXPECT_FALSE(screen.cursorVisible());  // as before the program: it shows only while it runs
}

TEST_F(ProgramsTest, BiosScrollReadBackAndMode) {
  install("SCROLL.COM");
  EXPECT_EQ(run("SCROLL"), 0);
  EXPECT_EQ(screen.at(1, 1), (machine::Cell{' ', 0x4E}));
  EXPECT_EQ(screen.at(1, 11), (machine::Cell{' ', 0x07}));  // outside the window
  EXPECT_EQ(screen.at(2, 1), (machine::Cell{'B', 0x07}));
  EXPECT_EQ(screen.at(25, 80), (machine::Cell{' ', 0x17}));
}

TEST_F(ProgramsTest, FileCopyThroughHandles) {
  install("COPY.COM", "MYCOPY.COM");
  const std::string text = "forty-one bytes, copied 16 at a time.\r\n!!";
  write("SRC.TXT", text);
  EXPECT_EQ(run("MYCOPY"), static_cast<int>(text.size()));
  EXPECT_EQ(read("DST.TXT"), text);
  EXPECT_EQ(screenText(), "copied");
}

TEST_F(ProgramsTest, ExtendedOpenAndExtendedError) {
  install("EXTOPEN.COM");
  EXPECT_EQ(run("EXTOPEN"), 0);
  EXPECT_TRUE(exists("NEW.TXT"));
}

TEST_F(ProgramsTest, CProgramCopiesWithItsLibrary) {
  install("CCOPY.COM");
  std::string data;
  for (int i = 0; i < 1000; ++i) data.push_back(static_cast<char>(i * 7));
  write("DATA.BIN", data);
  EXPECT_EQ(run("CCOPY DATA.BIN COPY.BIN"), 0);
  EXPECT_EQ(screenText(), "1000 bytes copied");
  EXPECT_EQ(read("copy.bin"), data);  // its library creates the name in lower case
  screen.clear();
  EXPECT_EQ(run("CCOPY NONE.BIN X"), 1);
  EXPECT_EQ(screenText(), "cannot open NONE.BIN");
}

TEST_F(ProgramsTest, TheRestrictionLevelHoldsForPrograms) {
  install("COPY.COM", "MYCOPY.COM");
  write("SRC.TXT", "data");
  files.setRestriction(Restriction(3));
  EXPECT_EQ(run("MYCOPY"), 1);
  EXPECT_FALSE(exists("DST.TXT"));
  EXPECT_EQ(screenText(), "failed");
}

TEST_F(ProgramsTest, FoldersAndDrives) {
  install("FOLDERS.COM");
  EXPECT_EQ(run("FOLDERS"), 0);
  EXPECT_EQ(screenText(), "C:\\WORK");
  EXPECT_FALSE(exists("WORK"));
  EXPECT_EQ(files.queryCurrentDirectory(), "C:\\");
}

TEST_F(ProgramsTest, FindFirstAndNext) {
  install("FIND.COM");
  write("ONE.TXT", "1");
  write("two.txt", "2");
  write("THREE.DOC", "3");
  write("SUB/FOUR.TXT", "4");
  EXPECT_EQ(run("FIND *.TXT"), 2);
  std::string shown = screenText();
  EXPECT_TRUE(shown == "ONE.TXT\nTWO.TXT" || shown == "TWO.TXT\nONE.TXT") << shown;
  screen.clear();
  EXPECT_EQ(run("FIND SUB\\*.*"), 1);
  EXPECT_EQ(screenText(), "FOUR.TXT");
  screen.clear();
  EXPECT_EQ(run("FIND *.XYZ"), 0);
  EXPECT_EQ(run("FIND NOWHERE\\*.*"), 0);
}

TEST_F(ProgramsTest, FcbCreateWriteReadFindDelete) {
  install("FCB.COM");
  EXPECT_EQ(run("FCB"), 0);
  EXPECT_FALSE(exists("NOTES.TXT"));
}

TEST_F(ProgramsTest, ExecRunsAChildAndReadsItsExitCode) {
  install("EXEC.COM");
  install("CHILD.COM");
  EXPECT_EQ(run("EXEC"), 6);
  EXPECT_EQ(screenText(), "child: running\nparent: child ended with 5");
}

TEST_F(ProgramsTest, ExecOfAnExeChildInAFolder) {
  install("EXECARG.COM");
  install("HELLOEXE.EXE", "SUB/HELLOEXE.EXE");
  EXPECT_EQ(run("EXECARG SUB\\HELLOEXE.EXE"), 42);
  EXPECT_EQ(screenText(), "Hello from an EXE!\nFar call through a relocation");
}

TEST_F(ProgramsTest, ExecOfAMissingChildFails) {
  install("EXEC.COM");
  EXPECT_EQ(run("EXEC"), 0xFE);
  EXPECT_EQ(screenText(), "exec failed");
}

TEST_F(ProgramsTest, ExecOfOurCommandInterpreterRunsItsLine) {
  registerCommandProgram(session.programs);
  write("COMMAND.COM", ProgramRegistry::fileContent(kCommandMarker));
  install("EXECARG.COM");
  install("CHILD.COM");
  EXPECT_EQ(run("EXECARG C:\\COMMAND.COM /C ECHO from inside"), 0);
  EXPECT_EQ(screenText(), "from inside");
  screen.clear();
  // A real program run by that COMMAND runs on a machine of its own.
  EXPECT_EQ(run("EXECARG C:\\COMMAND.COM /C CHILD 4"), 4);
  EXPECT_EQ(screenText(), "child: running");
}

TEST_F(ProgramsTest, UnsupportedServiceMessageGoesToTheScreenWhenOutputIsRedirected) {
  install("UNKNOWN.COM");
  EXPECT_EQ(run("UNKNOWN > OUT.TXT"), 255);
  EXPECT_EQ(read("OUT.TXT"), "");
  EXPECT_EQ(screenText(), "Function not supported: INT 21h AH=F0h");
}

TEST_F(ProgramsTest, MemoryArenaAnswersAsDos) {
  install("MEMORY.COM");
  EXPECT_EQ(run("MEMORY"), 0);
}

TEST_F(ProgramsTest, ProgramHooksAndChainsAVector) {
  install("HOOK.COM");
  // Two characters and the call that puts the vector back.
  EXPECT_EQ(run("HOOK"), 3);
  EXPECT_EQ(screenText(), "hi");
  // The vector went back to DOS: the next program is not caught by the old handler.
  install("HELLO.COM");
  EXPECT_EQ(run("HELLO"), 7);
}

TEST_F(ProgramsTest, ClockVersionAndBiosTicks) {
  install("TICKS.COM");
  EXPECT_EQ(run("TICKS"), 0);
  EXPECT_EQ(screenText(), "2003 12 24 18 5 3 0");
}

}  // namespace
}  // namespace vex::dos::testing
