// The rows of the interpreter's own internal commands. Other groups of commands keep their
// rows in list files of their own and register them in makeCommandTable().
#include "dos/builtins/command_table.h"
#include "dos/builtins/commands.h"
#include "dos/builtins/editor_commands.h"

namespace vex::dos::builtins {

namespace {

using namespace flags;

constexpr std::string_view kCallHelp =
    "Runs a batch file from within another and returns to it afterwards.\r\n\r\n"
    "CALL [drive:][path]filename [batch-parameters]\r\n";
constexpr std::string_view kChdirHelp =
    "Shows the name of the current directory or changes it.\r\n\r\n"
    "CHDIR [drive:][path]\r\nCHDIR[..]\r\nCD [drive:][path]\r\nCD[..]\r\n\r\n"
    "  ..   Changes to the parent directory.\r\n\r\n"
    "CD drive: shows the current directory of that drive.\r\n"
    "CD alone shows the current drive and directory.\r\n";
constexpr std::string_view kChoiceHelp =
    "Waits for the user to pick one of a set of keys.\r\n\r\n"
    "CHOICE [/C[:]keys] [/N] [/S] [/T[:]c,nn] [text]\r\n\r\n"
    "  /C[:]keys  The keys to pick from (YN when not given).\r\n"
    "  /N         Does not show the keys and the question mark.\r\n"
    "  /S         Tells upper from lower case.\r\n"
    "  /T[:]c,nn  Takes c after nn seconds.\r\n"
    "  text       Shown before the keys.\r\n\r\n"
    "The errorlevel is the position of the key picked: 1 for the first.\r\n";
constexpr std::string_view kClsHelp = "Clears the screen.\r\n\r\nCLS\r\n";
constexpr std::string_view kEchoHelp =
    "Shows messages, or turns the echoing of commands on or off.\r\n\r\n"
    "  ECHO [ON | OFF]\r\n  ECHO [message]\r\n  ECHO.   shows an empty line\r\n\r\n"
    "ECHO alone shows whether echoing is on or off.\r\n";
constexpr std::string_view kExitHelp =
    "Leaves the command interpreter, or the batch files it runs.\r\n\r\nEXIT\r\n";
constexpr std::string_view kForHelp =
    "Runs a command once for each item of a set of names.\r\n\r\n"
    "FOR %variable IN (set) DO command [parameters]\r\n\r\n"
    "  %variable  A one-character name that the command uses for the item.\r\n"
    "  (set)      Names and wildcards, apart by blanks, commas or semicolons.\r\n"
    "  command    What to run for each item; it may use %variable.\r\n\r\n"
    "In a batch file, write %%variable.\r\n";
constexpr std::string_view kGotoHelp =
    "Goes on at a labelled line of a batch file.\r\n\r\nGOTO label\r\n\r\n"
    "  label   A line of the batch file that starts with a colon and the label.\r\n";
constexpr std::string_view kIfHelp =
    "Runs a command in a batch file only when a condition holds.\r\n\r\n"
    "IF [NOT] ERRORLEVEL number command\r\n"
    "IF [NOT] string1==string2 command\r\n"
    "IF [NOT] EXIST filename command\r\n\r\n"
    "  NOT               Runs the command when the condition is false.\r\n"
    "  ERRORLEVEL number True when the last program's exit code is number or more.\r\n"
    "  string1==string2  True when the two texts are the same.\r\n"
    "  EXIST filename    True when the file exists.\r\n";
constexpr std::string_view kMkdirHelp =
    "Creates a directory.\r\n\r\nMKDIR [drive:]path\r\nMD [drive:]path\r\n";
constexpr std::string_view kPathHelp =
    "Shows or sets the search path for programs.\r\n\r\n"
    "PATH [[drive:]path[;...]]\r\nPATH ;\r\n\r\n"
    "PATH ; clears the search path; PATH alone shows it.\r\n";
constexpr std::string_view kPauseHelp =
    "Waits for a key, showing \"Press any key to continue . . .\"\r\n\r\nPAUSE\r\n";
constexpr std::string_view kPromptHelp =
    "Changes the command prompt.\r\n\r\n"
    "PROMPT [text]\r\n\r\n"
    "  text   The new prompt; these codes stand for:\r\n"
    "         $Q = (equals)          $$ $ (dollar)\r\n"
    "         $T the time            $D the date\r\n"
    "         $P drive and folder    $V the DOS version\r\n"
    "         $N the drive           $G > (greater-than)\r\n"
    "         $L < (less-than)       $B | (pipe)\r\n"
    "         $H a backspace         $E Escape\r\n"
    "         $_ a new line\r\n\r\n"
    "PROMPT alone gives the prompt $P$G again.\r\n";
constexpr std::string_view kRemHelp = "Marks a remark in a batch file.\r\n\r\nREM [comment]\r\n";
constexpr std::string_view kRmdirHelp =
    "Removes an empty directory.\r\n\r\nRMDIR [drive:]path\r\nRD [drive:]path\r\n";
constexpr std::string_view kSetHelp =
    "Shows, sets or removes environment variables.\r\n\r\n"
    "SET [variable=[string]]\r\n\r\n"
    "SET variable= removes the variable; SET alone shows them all.\r\n";
constexpr std::string_view kShiftHelp =
    "Moves the replaceable parameters of a batch file down by one.\r\n\r\nSHIFT\r\n";
constexpr std::string_view kVerHelp = "Shows the DOS version.\r\n\r\nVER\r\n";

constexpr CommandRow kCoreRows[] = {
    {"CALL", cmdCall, kRawHelp, kCallHelp, ops::kNone},
    {"CD", cmdChdir, kNone, kChdirHelp, ops::kNone},
    {"CHDIR", cmdChdir, kNone, kChdirHelp, ops::kNone},
    {"CHOICE", cmdChoice, kSetsErrorlevel | kExternal, kChoiceHelp, ops::kNone},
    {"CLS", cmdCls, kNone, kClsHelp, ops::kNone},
    {"ECHO", cmdEcho, kRawHelp, kEchoHelp, ops::kNone},
    {"EXIT", cmdExit, kNone, kExitHelp, ops::kNone},
    {"FOR", cmdFor, kRawHelp, kForHelp, ops::kNone, nullptr, nullptr, forRunsLines},
    {"GOTO", cmdGoto, kBatchOnly | kRawHelp, kGotoHelp, ops::kNone},
    {"IF", cmdIf, kRawHelp, kIfHelp, ops::kNone, nullptr, nullptr, ifRunsLines},
    {"MD", cmdMkdir, kNone, kMkdirHelp, ops::kCreate},
    {"MKDIR", cmdMkdir, kNone, kMkdirHelp, ops::kCreate},
    {"PATH", cmdPath, kRawHelp, kPathHelp, ops::kNone},
    {"PAUSE", cmdPause, kNone, kPauseHelp, ops::kNone},
    {"PROMPT", cmdPrompt, kRawHelp, kPromptHelp, ops::kNone},
    {"RD", cmdRmdir, kNone, kRmdirHelp, ops::kRemoveFolder},
    {"REM", cmdRem, kRawHelp, kRemHelp, ops::kNone},
    {"RMDIR", cmdRmdir, kNone, kRmdirHelp, ops::kRemoveFolder},
    {"SET", cmdSet, kRawHelp, kSetHelp, ops::kNone},
    {"SHIFT", cmdShift, kBatchOnly, kShiftHelp, ops::kNone},
    {"VER", cmdVer, kNone, kVerHelp, ops::kNone},
};

}  // namespace

void registerCoreCommands(CommandTable& table) {
  for (const CommandRow& row : kCoreRows) table.add(row);
  registerEditorCommands(table);
}

}  // namespace vex::dos::builtins
