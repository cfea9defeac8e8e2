// Batch files run headless: golden transcripts of the screen they leave.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dos/dos_fixture.h"
#include "dos/interpreter/interpreter.h"

namespace vex::dos {
namespace {

using testing::DosFixture;

// A literal with its NUL bytes.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

class BatchTest : public DosFixture {
 protected:
  BatchTest() { interpreter.setMaxSteps(10000); }

  // A program that sets the errorlevel to its argument.
  void installSetLevel() {
    installProgram("SETLEVEL.COM", "TEST SETLEVEL",
                   [](DosSession&, std::string_view args) { return std::stoi(std::string(args)); });
  }
};

struct TranscriptCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;  // host path, content
  std::string line;                                        // typed at the prompt
  std::string screen;
};

TEST_F(BatchTest, GoldenTranscripts) {
  const std::vector<TranscriptCase> cases = {
      {"echo on shows the prompt and each line",
       {{"TEST.BAT", "echo hello\r\nrem hi\r\n"}},
       "TEST",
       "\nC:\\>echo hello\nhello\n\nC:\\>rem hi"},
      {"@ hides one line; echo off hides the rest",
       {{"TEST.BAT", "@echo off\r\necho one\r\n  @  echo two\r\necho on\r\necho three\r\n"}},
       "test",
       "one\ntwo\n\nC:\\>echo three\nthree"},
      {"an echoed line shows its expansion",
       {{"TEST.BAT", "echo [%1]\r\n"}},
       "TEST x",
       "\nC:\\>echo [x]\n[x]"},
      {"LF line ends and a last line without one",
       {{"TEST.BAT", "@echo off\necho a\necho b"}},
       "TEST",
       "a\nb"},
      {"GOTO skips forward and labels are not run or shown",
       {{"TEST.BAT", "echo off\r\ngoto skip\r\necho WRONG\r\n:skip\r\necho shown\r\n:end\r\n"}},
       "TEST",
       "\nC:\\>echo off\nshown"},
      {"GOTO loops back; labels ignore case, a colon and all past 8 characters",
       {{"TEST.BAT",
         "@echo off\r\nset N=%N%x\r\nif %N%==xxx goto :LongLabelB\r\ngoto top\r\n"
         ":TOP\r\necho %N%\r\ngoto again\r\n:again\r\nset N=%N%x\r\nif not %N%==xxx goto top\r\n"
         ":longlabelA tail\r\necho done %N%\r\n"}},
       "TEST",
       "x\nxx\ndone xxx"},
      {"a missing label ends the batch file",
       {{"TEST.BAT", "@echo off\r\necho before\r\ngoto nowhere\r\necho WRONG\r\n"}},
       "TEST",
       "before\nLabel not found"},
      {"a missing label in a called batch file returns to the caller",
       {{"MAIN.BAT", "@echo off\r\ncall sub\r\necho back\r\n"},
        {"SUB.BAT", "goto nowhere\r\necho WRONG\r\n"}},
       "MAIN",
       "Label not found\nback"},
      {"CALL runs a batch file and comes back",
       {{"MAIN.BAT", "@echo off\r\necho a %1\r\ncall sub x,y\r\necho c %1\r\n"},
        {"SUB.BAT", "echo b %0 %1 %2\r\n"}},
       "MAIN 1",
       "a 1\nb sub x y\nc 1"},
      {"a batch file run without CALL takes the caller's place",
       {{"MAIN.BAT", "@echo off\r\necho a\r\nnext\r\necho WRONG\r\n"}, {"NEXT.BAT", "echo b\r\n"}},
       "MAIN",
       "a\nb"},
      {"chaining from inside an IF",
       {{"MAIN.BAT", "@echo off\r\nif exist next.bat next.bat\r\necho WRONG\r\n"},
        {"NEXT.BAT", "echo b\r\n"}},
       "MAIN",
       "b"},
      {"IF EXIST finds files, wildcards and folder\\NUL, not folders",
       {{"TEST.BAT",
         "@echo off\r\nif exist here.txt echo here\r\nif not exist gone.txt echo not-gone\r\n"
         "if exist gone.txt echo WRONG\r\nif exist *.txt echo any-txt\r\n"
         "if exist sub echo WRONG-folder\r\nif exist sub\\nul echo sub-nul\r\n"
         "if exist nope\\nul echo WRONG-nul\r\nif exist q:\\x echo WRONG-drive\r\n"
         "if exist SUB\\IN.TXT echo inside\r\n"},
        {"HERE.TXT", "x"},
        {"SUB/IN.TXT", "y"}},
       "TEST",
       "here\nnot-gone\nany-txt\nsub-nul\ninside"},
      {"IF a==b compares exactly",
       {{"TEST.BAT",
         "@echo off\r\nif %1==x echo is-x\r\nif not %1==x echo WRONG\r\nif X==x echo WRONG\r\n"
         "if \"%2\"==\"\" echo no-second\r\nif %1 == x echo blanks\r\nif %1.==. echo WRONG\r\n"}},
       "TEST x",
       "is-x\nno-second\nblanks"},
      {"IF with an empty parameter is a syntax error",
       {{"TEST.BAT", "@echo off\r\nif %1==x echo WRONG\r\necho after\r\n"}},
       "TEST",
       "Syntax error\nafter"},
      {"%0..%9, %%, variables, a lone % and SHIFT",
       {{"TEST.BAT",
         "@echo off\r\nset X=ex\r\necho %0 %1 %9 100%% %x% [%UNDEFINED%] 5% off\r\nshift\r\n"
         "echo %0 %1\r\necho 50%\r\n"}},
       "test a b",
       "test a  100% ex [] 5 off\na b\n50"},
      {"blank lines do nothing, also with echo on",
       {{"TEST.BAT", "   \r\n\t\r\n\r\necho done\r\n"}},
       "TEST",
       "\nC:\\>echo done\ndone"},
      {"an unknown command is reported and the batch goes on",
       {{"TEST.BAT", "@echo off\r\nfoo bar\r\necho after\r\n"}},
       "TEST",
       "Bad command or file name\nafter"},
      {"Ctrl-Z ends the batch file",
       {{"TEST.BAT", "@echo off\r\necho a\r\n\x1a\r\necho WRONG\r\n"}},
       "TEST",
       "a"},
      {"EXIT ends every batch file",
       {{"MAIN.BAT", "@echo off\r\ncall sub\r\necho WRONG\r\n"},
        {"SUB.BAT", "echo in-sub\r\nexit\r\necho WRONG\r\n"}},
       "MAIN",
       "in-sub"},
      {"redirection inside a batch file",
       {{"TEST.BAT", "@echo off\r\necho one>out.txt\r\necho two>>out.txt\r\necho shown\r\n"}},
       "TEST",
       "shown"},
      {"a batch file found on PATH",
       {{"TEST.BAT", "@echo off\r\npath c:\\bin\r\nhello there\r\n"},
        {"BIN/HELLO.BAT", "echo hello %1 from %0\r\n"}},
       "TEST",
       "hello there from hello"},
      {"binary bytes in lines never crash",
       {{"TEST.BAT", bytes("@echo off\r\necho a\0b\r\n\0\0\0\r\n\x07\x08\x1b\r\n@\0\r\n:\0lab\r\n"
                           "goto \0\r\necho WRONG\r\n")}},
       "TEST",
       "a b\nBad command or file name\nBad command or file name\nBad command or file name\n"
       "Label not found"},
  };
  for (const TranscriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratch() / "C")) {
      std::filesystem::remove_all(entry.path(), ec);
    }
    for (const auto& [path, content] : c.files) write(path, content);
    session.environment = Environment();
    screen.clear();
    interpreter.runLine(c.line);
    EXPECT_EQ(screenText(), c.screen);
    EXPECT_TRUE(interpreter.echo());  // echo comes back on after the batch
    EXPECT_FALSE(interpreter.inBatch());
    EXPECT_FALSE(interpreter.stepLimitReached());
  }
}

TEST_F(BatchTest, RedirectedOutputLandsInTheFile) {
  write("TEST.BAT", "@echo off\r\necho one>out.txt\r\necho two>>out.txt\r\nver>>OUT.TXT\r\n");
  interpreter.runLine("TEST");
  EXPECT_EQ(read("out.txt"), "one\r\ntwo\r\n\r\nVEX-DOS Version 3.0\r\n");
}

TEST_F(BatchTest, RedirectingABatchFileLeavesItsOutputOnTheScreen) {
  // A DOS quirk kept: redirection applies to commands and programs, not to a batch file run
  // as a whole (COMMAND /C does that).
  write("TEST.BAT", "@echo off\r\necho shown\r\n");
  interpreter.runLine("TEST > OUT.TXT");
  EXPECT_EQ(screenText(), "shown");
  EXPECT_FALSE(exists("OUT.TXT"));
}

TEST_F(BatchTest, ErrorlevelTests) {
  installSetLevel();
  write("TEST.BAT",
        "@echo off\r\nsetlevel 2\r\nif errorlevel 2 echo ge2\r\nif errorlevel 3 echo WRONG\r\n"
        "if not errorlevel 3 echo lt3\r\nif errorlevel 0 echo ge0\r\n"
        "if errorlevel 1x echo WRONG\r\nsetlevel 0\r\nif errorlevel 1 echo WRONG\r\n"
        "if not errorlevel 1 echo zero\r\n");
  interpreter.runLine("TEST");
  EXPECT_EQ(screenText(), "ge2\nlt3\nge0\nSyntax error\nzero");
  EXPECT_EQ(session.errorlevel, 0);
}

TEST_F(BatchTest, RunBatchTakesItsParameters) {
  write("VEX3/RUN.BAT", "@echo off\r\necho %0 [%1] [%2] [%3]\r\n");
  interpreter.runBatch("C:\\VEX3\\RUN.BAT", {"one", "two"});
  EXPECT_EQ(screenText(), "C:\\VEX3\\RUN.BAT [one] [two] []");
}

TEST_F(BatchTest, HandoffBatchRunsTheCommandPausesAndStartsTheLauncher) {
  // The shape of the shell's hand-off batch, run by a launcher that has echo off.
  write("VEX3/VEX.BAT", "@echo off\r\necho launcher\r\n");
  const std::string tail =
      "GOTO en\r\n:bt\r\ncall ECHO HELLO\r\n:en\r\npause\r\nc:\\vex3\\vex.bat\r\n";
  write("VEX3/END_do.bat",
        "if exist .exe goto ex\r\nif exist .com goto ex\r\nif exist .bat goto bt\r\n:ex\r\n"
        "ECHO HELLO\r\n" +
            tail);
  keyboard.type("k");
  interpreter.runLine("ECHO OFF");
  interpreter.runLine("c:\\vex3\\END_do.bat");
  EXPECT_EQ(screenText(), "HELLO\nPress any key to continue . . .\nlauncher");
  EXPECT_EQ(keyboard.pending(), 0u);
}

TEST_F(BatchTest, HandoffBatchCallsACommandBatchAndComesBack) {
  write("VEX3/VEX.BAT", "@echo off\r\necho launcher\r\n");
  // MOVE is a program file in DOS, so a MOVE.BAT in the current folder runs instead.
  write("MOVE.BAT", "echo move-bat %1\r\n");
  write("VEX3/END_do.bat",
        "if exist MOVE.exe goto ex\r\nif exist MOVE.com goto ex\r\nif exist MOVE.bat goto bt\r\n"
        ":ex\r\nMOVE A B:\r\nGOTO en\r\n:bt\r\ncall MOVE A B:\r\n:en\r\nc:\\vex3\\vex.bat\r\n");
  interpreter.runLine("ECHO OFF");
  interpreter.runLine("C:\\VEX3\\END_DO");
  EXPECT_EQ(screenText(), "move-bat A\nlauncher");
}

TEST_F(BatchTest, InternalCopyComesBeforeACopyBatchAsInDos) {
  write("COPY.BAT", "echo copy-bat %1\r\n");
  write("A.TXT", "a");
  interpreter.runLine("ECHO OFF");
  interpreter.runLine("COPY A.TXT B.TXT");
  EXPECT_EQ(screenText(), "        1 file(s) copied");
}

TEST_F(BatchTest, LauncherCycleRunsInConstantDepth) {
  // Launcher, program, hand-off batch, launcher again ...: each run without CALL takes the
  // place of the one before, so the cycle never nests deeper.
  int runs = 0;
  std::size_t deepest = 0;
  installProgram("VEX3/SHELL.EXE", "TEST SHELL", [&](DosSession& s, std::string_view) {
    ++runs;
    std::ofstream(scratch() / "C" / "VEX3" / "END_do.bat", std::ios::binary)
        << (runs < 50 ? "echo run\r\nc:\\vex3\\vex.bat\r\n" : "echo last\r\n");
    deepest = std::max<std::size_t>(deepest, static_cast<std::size_t>(s.programDepth));
    return 0;
  });
  write(
      "VEX3/VEX.BAT",
      "@echo off\r\nc:\\vex3\\shell.exe\r\nif exist c:\\vex3\\end_do.bat c:\\vex3\\end_do.bat\r\n");
  interpreter.runBatch("C:\\VEX3\\VEX.BAT", {});
  EXPECT_EQ(runs, 50);
  EXPECT_EQ(deepest, 1u);
  EXPECT_FALSE(interpreter.stepLimitReached());
  EXPECT_NE(screenText().find("last"), std::string::npos);
}

TEST_F(BatchTest, PauseWaitsForAKey) {
  write("TEST.BAT", "@echo off\r\npause\r\necho after\r\n");
  keyboard.type("x");
  interpreter.runLine("TEST");
  EXPECT_EQ(screenText(), "Press any key to continue . . .\nafter");
}

TEST_F(BatchTest, CtrlCAsksWhetherToEndTheBatch) {
  write("TEST.BAT", "@echo off\r\npause\r\necho after\r\n");
  keyboard.type("\x03q\x05n");
  interpreter.runLine("TEST");
  keyboard.type("\x03y");
  interpreter.runLine("TEST");
  EXPECT_EQ(screenText(),
            "Press any key to continue . . .^C\nTerminate batch job (Y/N)? N\nafter\n"
            "Press any key to continue . . .^C\nTerminate batch job (Y/N)? Y");
  EXPECT_FALSE(interpreter.inBatch());
}

TEST_F(BatchTest, ABatchFileThatVanishesIsReported) {
  installProgram("GONE.COM", "TEST GONE", [this](DosSession&, std::string_view) {
    std::filesystem::remove(scratch() / "C" / "TEST.BAT");
    return 0;
  });
  write("TEST.BAT", "@echo off\r\ngone\r\necho WRONG\r\n");
  interpreter.runLine("TEST");
  EXPECT_EQ(screenText(), "Batch file missing");
}

TEST_F(BatchTest, ABatchFileEditedWhileRunningIsReadFromWhereItStands) {
  // DOS reads a batch file line by line at its offset, so a rewrite shows at once.
  installProgram("EDIT.COM", "TEST EDIT", [this](DosSession&, std::string_view) {
    write("TEST.BAT", "@echo off\r\nedit\r\necho new\r\n");
    return 0;
  });
  write("TEST.BAT", "@echo off\r\nedit\r\necho old\r\n");
  interpreter.runLine("TEST");
  EXPECT_EQ(screenText(), "new");
}

TEST_F(BatchTest, StepBoundEndsAnEndlessLoop) {
  write("LOOP.BAT", "@echo off\r\n:top\r\ngoto top\r\n");
  interpreter.setMaxSteps(500);
  interpreter.runLine("LOOP");
  EXPECT_TRUE(interpreter.stepLimitReached());
  EXPECT_FALSE(interpreter.inBatch());
  EXPECT_LE(interpreter.steps(), 500u);
}

TEST_F(BatchTest, EndlessChainingRunsInConstantSpaceUntilTheBound) {
  write("A.BAT", "@b\r\n");
  write("B.BAT", "@a\r\n");
  interpreter.setMaxSteps(2000);
  interpreter.runLine("A");
  EXPECT_TRUE(interpreter.stepLimitReached());
  EXPECT_EQ(screenText(), "");
}

TEST_F(BatchTest, RecursiveCallsStopAtTheCallDepth) {
  write("SELF.BAT", "@echo off\r\nset D=%D%x\r\ncall self\r\n");
  interpreter.runLine("SELF");
  EXPECT_EQ(screenText(), "Insufficient memory");
  EXPECT_EQ(session.environment.get("D")->size(), Interpreter::kMaxCallDepth);
  EXPECT_FALSE(interpreter.inBatch());
}

TEST_F(BatchTest, EnvironmentSpaceIsBounded) {
  write("GROW.BAT",
        "@echo off\r\n:top\r\nset X=%X%0123456789abcdef0123456789abcdef\r\ngoto top\r\n");
  interpreter.setMaxSteps(6000);
  interpreter.runLine("GROW");
  EXPECT_LE(session.environment.used(), Environment::kCapacity);
  EXPECT_NE(screenText().find("Out of environment space"), std::string::npos);
}

TEST_F(BatchTest, RandomBytesAsABatchFileNeverCrash) {
  std::mt19937 random(1234);
  const std::string alphabet = bytes("@:%>< \t\r\n\x1a\0abcdefgx019=.\\/\"");
  const std::vector<std::string> words = {
      "goto ", "call ", "if ", "exist ", "not ",  "==", "echo ", "set ",       "shift",
      "a.bat", "cd ",   "md ", "rd ",    "path ", "%1", "%%",    "errorlevel "};
  interpreter.setMaxSteps(300);
  for (int round = 0; round < 150; ++round) {
    std::string content;
    const int pieces = static_cast<int>(random() % 60);
    for (int p = 0; p < pieces; ++p) {
      if (random() % 3 == 0) {
        content += words[random() % words.size()];
      } else {
        content += alphabet[random() % alphabet.size()];
      }
    }
    write("A.BAT", content);
    interpreter.runLine("a x y");
    EXPECT_FALSE(interpreter.inBatch());
  }
}

}  // namespace
}  // namespace vex::dos
