// EDIT run as a DOS command on a scratch drive, driven by key scripts: what it shows, the
// bytes it saves, and the question it asks before unsaved changes are lost.
#include <gtest/gtest.h>

#include <string>

#include "dos/dos_fixture.h"
#include "dos/fs/host_io.h"
#include "machine/key_script.h"

namespace vex::dos {
namespace {

using testing::DosFixture;
using testing::NoMoreKeys;

class EditCommandTest : public DosFixture {
 protected:
  // Queues a key script; a script that does not parse fails the test.
  void keys(std::string_view script) {
    const machine::KeyScript parsed = machine::parseKeyScript(script);
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    for (const auto& event : parsed.events) {
      if (const auto* key = std::get_if<machine::ScriptKey>(&event)) keyboard.press(key->key);
    }
  }
  // Runs a command line with the queued keys; true when it came back to the prompt (false
  // when it still waited for a key).
  bool run(const std::string& line) {
    try {
      exitCode = interpreter.runLine(line);
      return true;
    } catch (const NoMoreKeys&) {
      return false;
    }
  }
  std::string row(int r) const {
    std::string text;
    for (int c = 1; c <= machine::kCols; ++c) text += static_cast<char>(screen.at(r, c).ch);
    return text;
  }
  int exitCode = -1;
};

TEST_F(EditCommandTest, OpensAFileAndShowsItInItsWindow) {
  write("README.TXT", "first line\r\nsecond\r\n");
  keys("{Down}{End}");
  EXPECT_FALSE(run("EDIT README.TXT"));
  EXPECT_NE(row(1).find("File  Edit  Search  Options"), std::string::npos);
  EXPECT_NE(row(2).find(" C:\\README.TXT "), std::string::npos);
  EXPECT_EQ(row(3).substr(0, 11),
            "\xB3"
            "first line");
  EXPECT_EQ(row(4).substr(1, 6), "second");
  EXPECT_EQ(screen.at(3, 2).attr, 0x17);  // grey on blue
  EXPECT_NE(row(25).find("Line:2  Col:7"), std::string::npos);
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.cursorColumn(), 8);
  EXPECT_TRUE(screen.cursorVisible());
}

TEST_F(EditCommandTest, TypingAndSavingKeepsLineEndsAndTheFinalCtrlZ) {
  struct Case {
    std::string name;
    std::string before;
    std::string script;
    std::string after;
  };
  const Case cases[] = {
      {"crlf file, a line added", "one\r\ntwo\r\n\x1A", "{Down}{End}{Enter}three{Alt-F}s{Alt-F}x",
       "one\r\ntwo\r\nthree\r\n\x1A"},
      {"lf host file stays lf", "a\nb\n", "{Ctrl-End}c{Enter}{Alt-F}s{Alt-F}x", "a\nb\nc\n"},
      {"untouched lines keep mixed ends", "a\r\nb\nc", "{Ctrl-End}!{Alt-F}s{Alt-F}x", "a\r\nb\nc!"},
      {"bytes outside the edit kept", std::string("x\0y\xFF\r\nz", 7),
       "{Enter}{Down}{Delete}Z{Alt-F}s{Alt-F}x", std::string("x\0y\xFF\r\nZ", 7)},
      {"overwrite mode", "abc\r\n", "{Insert}XY{Alt-F}s{Alt-F}x", "XYc\r\n"},
      {"backspace joins lines", "ab\r\ncd\r\n", "{Down}{Backspace}{Alt-F}s{Alt-F}x", "abcd\r\n"},
  };
  for (const Case& c : cases) {
    write("T.TXT", c.before);
    keys(c.script);
    EXPECT_TRUE(run("EDIT T.TXT")) << c.name;
    EXPECT_EQ(read("T.TXT"), c.after) << c.name;
    EXPECT_EQ(keyboard.pending(), 0u) << c.name;
  }
}

TEST_F(EditCommandTest, SelectCutAndPasteWithEveryKeyForm) {
  struct Case {
    std::string name;
    std::string script;
    std::string after;
  };
  const Case cases[] = {
      {"shift-del and shift-ins", "{Shift-Right}{Shift-Right}{Shift-Del}{End}{Shift-Ins}",
       "cdefab\r\nline2\r\n"},
      {"ctrl-x and ctrl-v", "{Shift-End}{Ctrl-X}{Down}{End}{Ctrl-V}", "\r\nline2abcdef\r\n"},
      {"ctrl-ins copies", "{Shift-Down}{Ctrl-Ins}{Ctrl-End}{Shift-Ins}",
       "abcdef\r\nline2\r\nabcdef\r\n"},
      {"ctrl-c copies", "{Shift-Right}{Ctrl-C}{End}{Ctrl-V}", "abcdefa\r\nline2\r\n"},
      {"typing replaces the selection", "{Shift-End}X", "X\r\nline2\r\n"},
      {"selection across lines cut", "{Right}{Shift-Down}{Shift-Right}{Shift-Del}", "ane2\r\n"},
      {"menu cut and paste", "{Shift-Right}{Alt-E}t{End}{Alt-E}p", "bcdefa\r\nline2\r\n"},
  };
  for (const Case& c : cases) {
    write("S.TXT", "abcdef\r\nline2\r\n");
    keys(c.script);
    keys("{Alt-F}s{Alt-F}x");
    EXPECT_TRUE(run("EDIT S.TXT")) << c.name;
    EXPECT_EQ(read("S.TXT"), c.after) << c.name;
  }
}

TEST_F(EditCommandTest, FindRepeatAndChange) {
  struct Case {
    std::string name;
    std::string script;
    std::string after;
  };
  const std::string text = "Cat cat concat\r\ncat\r\n";
  const Case cases[] = {
      {"find selects, typing replaces", "{Alt-S}fcat{Enter}X", "X cat concat\r\ncat\r\n"},
      {"f3 goes to the next", "{Alt-S}fcat{Enter}{F3}{F3}X", "Cat cat conX\r\ncat\r\n"},
      {"match case and whole word", "{Alt-S}fcat{Tab} {Tab} {Enter}{F3}X",
       "Cat cat concat\r\nX\r\n"},
      {"change all, any case", "{Alt-S}ccat{Tab}dog{Tab}{Tab}{Tab}{Tab}{Enter}{Enter}",
       "dog dog condog\r\ndog\r\n"},
      {"change all, whole words", "{Alt-S}ccat{Tab}dog{Tab}{Tab} {Tab}{Tab}{Enter}{Enter}",
       "dog dog concat\r\ndog\r\n"},
      {"verify: change, skip, change, cancel",
       "{Alt-S}ccat{Tab}dog{Tab}{Tab}{Tab}{Enter}csc{Esc}{Enter}", "dog cat condog\r\ncat\r\n"},
  };
  for (const Case& c : cases) {
    write("F.TXT", text);
    keys(c.script);
    keys("{Alt-F}s{Alt-F}x");
    EXPECT_TRUE(run("EDIT F.TXT")) << c.name;
    EXPECT_EQ(read("F.TXT"), c.after) << c.name;
  }
}

TEST_F(EditCommandTest, MatchNotFoundIsSaid) {
  write("F.TXT", "abc\r\n");
  keys("{Alt-S}fxyz{Enter}");
  EXPECT_FALSE(run("EDIT F.TXT"));
  EXPECT_NE(screenText().find("Match not found"), std::string::npos);
}

TEST_F(EditCommandTest, GoToLine) {
  write("G.TXT", "1\r\n2\r\n3\r\n4\r\n");
  keys("{Alt-S}g3{Enter}X{Alt-F}s{Alt-F}x");
  EXPECT_TRUE(run("EDIT G.TXT"));
  EXPECT_EQ(read("G.TXT"), "1\r\n2\r\nX3\r\n4\r\n");
}

TEST_F(EditCommandTest, UnsavedChangesAreAskedAboutOnEveryWayOut) {
  struct Case {
    std::string name;
    std::string script;  // after "changed" was typed
    bool leaves;
    std::string after;
  };
  const Case cases[] = {
      {"exit, yes saves", "{Alt-F}xy", true, "changedold\r\n"},
      {"exit, no drops", "{Alt-F}xn", true, "old\r\n"},
      {"exit, cancel stays", "{Alt-F}xc", false, "old\r\n"},
      {"exit, esc stays", "{Alt-F}x{Esc}", false, "old\r\n"},
      {"new, yes saves", "{Alt-F}ny{Alt-F}x", true, "changedold\r\n"},
      {"new, cancel keeps the text", "{Alt-F}nc{Alt-F}xy", true, "changedold\r\n"},
      {"open, yes saves", "{Alt-F}oy{Esc}{Alt-F}x", true, "changedold\r\n"},
      {"open, no drops", "{Alt-F}on{Esc}{Alt-F}xn", true, "old\r\n"},
  };
  for (const Case& c : cases) {
    write("U.TXT", "old\r\n");
    keys("changed");
    keys(c.script);
    EXPECT_EQ(run("EDIT U.TXT"), c.leaves) << c.name;
    if (!c.leaves) {
      EXPECT_EQ(row(3).substr(1, 10), "changedold") << c.name;  // still editing
    }
    EXPECT_EQ(read("U.TXT"), c.after) << c.name;
    while (keyboard.pending() > 0) keyboard.wait();
  }
}

TEST_F(EditCommandTest, UntitledTextIsSavedUnderANameAsked) {
  keys("hello{Alt-F}xy");  // save changes: the name is asked for
  keys("NEW.TXT{Enter}");
  EXPECT_TRUE(run("EDIT"));
  EXPECT_EQ(read("NEW.TXT"), "hello");
}

TEST_F(EditCommandTest, SaveAsAsksBeforeReplacingAnotherFile) {
  write("A.TXT", "a\r\n");
  write("B.TXT", "b\r\n");
  keys("x{Alt-F}aB.TXT{Enter}n");              // no: the name is asked again
  keys("{Esc}{Alt-F}aB.TXT{Enter}y{Alt-F}x");  // yes: B is replaced
  EXPECT_TRUE(run("EDIT A.TXT"));
  EXPECT_EQ(read("A.TXT"), "a\r\n");
  EXPECT_EQ(read("B.TXT"), "xa\r\n");
}

TEST_F(EditCommandTest, SaveAsToAMissingDriveOrFolderSaysSoAndKeepsTheText) {
  const std::pair<std::string, std::string> cases[] = {
      {"Q:\\X.TXT", "Invalid drive specification"},
      {"NOPE\\X.TXT", "Path not found"},
      {"*.TXT", "Invalid filename"},
  };
  for (const auto& [name, shown] : cases) {
    keys("kept{Alt-F}a" + name + "{Enter}");
    EXPECT_FALSE(run("EDIT")) << name;
    EXPECT_NE(screenText().find(shown), std::string::npos) << name << "\n" << screenText();
    // The message goes, the Save As dialog is back; Esc leaves it and the text is there.
    keys("kept{Alt-F}a" + name + "{Enter}{Enter}{Esc}");
    EXPECT_FALSE(run("EDIT")) << name;
    EXPECT_EQ(row(3).substr(1, 5), "kept ") << name;
    EXPECT_EQ(screenText().find(shown), std::string::npos) << name;
  }
}

TEST_F(EditCommandTest, SelectionIsDrawnAndOverwriteShown) {
  write("S.TXT", "abcdef\r\n");
  keys("{Right}{Shift-Right}{Shift-Right}{Alt-O}i");
  EXPECT_FALSE(run("EDIT S.TXT"));
  EXPECT_EQ(screen.at(3, 2).attr, 0x17);
  EXPECT_EQ(screen.at(3, 3).attr, 0x71);
  EXPECT_EQ(screen.at(3, 4).attr, 0x71);
  EXPECT_EQ(screen.at(3, 5).attr, 0x17);
  EXPECT_NE(row(25).find("OVR  Line:1  Col:4"), std::string::npos) << row(25);
}

TEST_F(EditCommandTest, ANewFileIsCreatedOnSave) {
  keys("text{Alt-F}s{Alt-F}x");
  EXPECT_TRUE(run("EDIT FRESH.TXT"));
  EXPECT_EQ(read("FRESH.TXT"), "text");
}

TEST_F(EditCommandTest, SavingAtLevelThreeIsRefusedAndTheFileStays) {
  write("AUTOEXEC.BAT", "@ECHO OFF\r\n");
  files.setRestriction(Restriction(3));
  keys("REM {Alt-F}s");
  EXPECT_FALSE(run("EDIT AUTOEXEC.BAT"));
  EXPECT_NE(screenText().find(std::string(kRestrictedMessage)), std::string::npos);
  EXPECT_EQ(read("AUTOEXEC.BAT"), "@ECHO OFF\r\n");
  // The text stays in the editor, still unsaved: leaving asks.
  keys("REM {Alt-F}s{Enter}{Alt-F}x");
  EXPECT_FALSE(run("EDIT AUTOEXEC.BAT"));
  EXPECT_NE(screenText().find("Save changes?"), std::string::npos);
  EXPECT_EQ(row(3).substr(1, 13), "REM @ECHO OFF");
}

TEST_F(EditCommandTest, ReadOnlyFileIsAccessDeniedAndTheTextKept) {
  write("RO.TXT", "keep\r\n");
  files.setAttributes(files.absolute("C:\\RO.TXT"), attr::kReadOnly);
  keys("more{Alt-F}s");
  EXPECT_FALSE(run("EDIT RO.TXT"));
  EXPECT_NE(screenText().find("Access denied"), std::string::npos);
  EXPECT_EQ(read("RO.TXT"), "keep\r\n");
  // Saved under another name instead, the edited text is all there.
  keys("more{Alt-F}s{Enter}{Alt-F}aCOPY.TXT{Enter}{Alt-F}x");
  EXPECT_TRUE(run("EDIT RO.TXT"));
  EXPECT_EQ(read("COPY.TXT"), "morekeep\r\n");
}

TEST_F(EditCommandTest, AFailedWriteLeavesTheOldFileWhole) {
  write("D.TXT", "old content\r\n");
  keys("new {Alt-F}s");
  {
    host_io::ScopedFaultPlan plan(host_io::FaultPlan{host_io::Op::kWrite, 1, ENOSPC, true});
    EXPECT_FALSE(run("EDIT D.TXT"));
  }
  EXPECT_NE(screenText().find("Insufficient disk space"), std::string::npos);
  EXPECT_EQ(read("D.TXT"), "old content\r\n");
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch() / "C")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);  // nothing left aside
}

TEST_F(EditCommandTest, BadNamesAreSaidAtThePrompt) {
  std::filesystem::create_directories(scratch() / "C" / "DOCS");
  const std::pair<std::string, std::string> cases[] = {
      {"EDIT DOCS", "Access denied"},
      {"EDIT NOPE\\X.TXT", "Path not found"},
      {"EDIT Q:X.TXT", "Invalid drive specification"},
      {"EDIT A B", "Too many parameters - B"},
      {"EDIT NUL", "Access denied"},
      {"EDIT *.TXT", "Invalid filename"},
      {"EDIT /X", "Invalid switch - /X"},
  };
  for (const auto& [line, shown] : cases) {
    screen.clear();
    EXPECT_TRUE(run(line)) << line;
    EXPECT_EQ(exitCode, 1) << line;
    EXPECT_NE(screenText().find(shown), std::string::npos) << line << "\n" << screenText();
  }
}

TEST_F(EditCommandTest, LeavingGivesTheScreenBack) {
  session.out("C:\\>before\r\n");
  const std::string before = screenText();
  keys("{Alt-F}x");
  EXPECT_TRUE(run("EDIT"));
  EXPECT_EQ(screenText(), before);
  EXPECT_EQ(exitCode, 0);
}

TEST_F(EditCommandTest, ABinaryFileOpensWithANoticeAndSavesItsBytes) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  write("BIN.DAT", bytes);
  keys("{Enter}{Alt-F}s{Alt-F}x");
  EXPECT_TRUE(run("EDIT BIN.DAT"));
  EXPECT_EQ(read("BIN.DAT"), bytes);
}

TEST_F(EditCommandTest, AVeryLongLineScrollsSidewaysAndSavesWhole) {
  const std::string longLine = std::string(2 * 1024 * 1024, 'a') + "END";
  write("LONG.TXT", "short\r\n" + longLine + "\r\n");
  keys("{Down}{End}");
  EXPECT_FALSE(run("EDIT LONG.TXT"));
  EXPECT_EQ(row(4).substr(1, 78), std::string(74, 'a') + "END ");  // the cursor in the last cell
  EXPECT_EQ(row(3).substr(1, 5), "     ");  // the short line is scrolled out of sight
  EXPECT_EQ(screen.cursorColumn(), 79);
  keys("{Down}{End}!{Alt-F}s{Alt-F}x");
  EXPECT_TRUE(run("EDIT LONG.TXT"));
  EXPECT_EQ(read("LONG.TXT"), "short\r\n" + longLine + "!\r\n");
}

TEST_F(EditCommandTest, AFileOfMoreLinesThanTheBudgetHoldsIsRefusedAndLeftAlone) {
  const std::string lines(4 * 1024 * 1024, '\n');  // each line costs a record of its own
  write("LINES.TXT", lines);
  keys("x");
  EXPECT_FALSE(run("EDIT LINES.TXT"));
  EXPECT_NE(screenText().find("File too large to edit"), std::string::npos);
  keys("{Enter}x{Alt-F}xy{Esc}");  // the text typed is untitled: saving asks for a name
  EXPECT_FALSE(run("EDIT LINES.TXT"));
  EXPECT_NE(row(2).find(" Untitled "), std::string::npos);
  EXPECT_EQ(read("LINES.TXT"), lines);
}

TEST_F(EditCommandTest, OpenDialogListsFilesFoldersAndDrivesAndOpensAFile) {
  write("ONE.TXT", "one\r\n");
  write("DOCS/TWO.TXT", "two\r\n");
  keys("{Alt-F}o");
  EXPECT_FALSE(run("EDIT"));
  const std::string shown = screenText();
  EXPECT_NE(shown.find("ONE.TXT"), std::string::npos) << shown;
  EXPECT_NE(shown.find("DOCS"), std::string::npos);
  EXPECT_NE(shown.find("[-C-]"), std::string::npos);
  // Into DOCS through the list of folders, then TWO.TXT from the list of files.
  keys("{Alt-F}o{Tab}{Tab}{Enter}{Tab}{Enter}");
  EXPECT_FALSE(run("EDIT"));
  EXPECT_NE(row(2).find("C:\\DOCS\\TWO.TXT"), std::string::npos) << screenText();
  EXPECT_EQ(row(3).substr(1, 3), "two");
  // A name typed in the field opens too.
  keys("{Alt-F}oDOCS\\TWO.TXT{Enter}");
  EXPECT_FALSE(run("EDIT"));
  EXPECT_NE(row(2).find("C:\\DOCS\\TWO.TXT"), std::string::npos);
}

TEST_F(EditCommandTest, MenusOpenWithF10AndMoveWithArrows) {
  keys("{F10}");
  EXPECT_FALSE(run("EDIT"));
  EXPECT_EQ(screen.at(1, 3).attr, 0x0F);  // File's letter in the active title
  keys("{F10}{Right}{Down}");
  EXPECT_FALSE(run("EDIT"));
  EXPECT_NE(screenText().find("Shift+Del"), std::string::npos);
  keys("{F10}{Right}{Down}{Esc}{Alt-H}");
  EXPECT_FALSE(run("EDIT"));
  EXPECT_NE(screenText().find("About..."), std::string::npos);
  EXPECT_FALSE(screen.cursorVisible());
}

}  // namespace
}  // namespace vex::dos
