// The rows of the interpreter's own internal commands. Other groups of commands keep their
// rows in list files of their own and register them in makeCommandTable().
#include "dos/builtins/command_table.h"
#include "dos/builtins/commands.h"
#include "dos/builtins/editor_commands.h"

namespace vex::dos::builtins {

namespace {

using namespace flags;

constexpr std::string_view kCallHelp =
    "Calls one batch program from another.\r\n\r\n"
    "CALL [drive:][path]filename [batch-parameters]\r\n\r\n"
    "  batch-parameters   Specifies any command-line information required by the\r\n"
    "                     batch program.\r\n";
constexpr std::string_view kChdirHelp =
    "Displays the name of or changes the current directory.\r\n\r\n"
    "CHDIR [drive:][path]\r\nCHDIR[..]\r\nCD [drive:][path]\r\nCD[..]\r\n\r\n"
    "  ..   Specifies that you want to change to the parent directory.\r\n\r\n"
    "Type CD drive: to display the current directory in the specified drive.\r\n"
    "Type CD without parameters to display the current drive and directory.\r\n";
constexpr std::string_view kChoiceHelp =
    "Waits for the user to choose one of a set of choices.\r\n\r\n"
    "CHOICE [/C[:]choices] [/N] [/S] [/T[:]c,nn] [text]\r\n\r\n"
    "/C[:]choices Specifies allowable keys. Default is YN\r\n"
    "/N           Do not display choices and ? at end of prompt string.\r\n"
    "/S           Treat choice keys as case sensitive.\r\n"
    "/T[:]c,nn    Default choice to c after nn seconds\r\n"
    "text         Prompt string to display\r\n\r\n"
    "ERRORLEVEL is set to offset of key user presses in choices.\r\n";
constexpr std::string_view kClsHelp = "Clears the screen.\r\n\r\nCLS\r\n";
constexpr std::string_view kEchoHelp =
    "Displays messages, or turns command-echoing on or off.\r\n\r\n"
    "  ECHO [ON | OFF]\r\n  ECHO [message]\r\n\r\n"
    "Type ECHO without parameters to display the current echo setting.\r\n";
constexpr std::string_view kExitHelp =
    "Quits the COMMAND.COM program (command interpreter).\r\n\r\nEXIT\r\n";
constexpr std::string_view kForHelp =
    "Runs a specified command for each file in a set of files.\r\n\r\n"
    "FOR %variable IN (set) DO command [command-parameters]\r\n\r\n"
    "  %variable  Specifies a replaceable parameter.\r\n"
    "  (set)      Specifies a set of one or more files.  Wildcards may be used.\r\n"
    "  command    Specifies the command to carry out for each file.\r\n"
    "  command-parameters\r\n"
    "             Specifies parameters or switches for the specified command.\r\n\r\n"
    "To use the FOR command in a batch program, specify %%variable instead of\r\n"
    "%variable.\r\n";
constexpr std::string_view kGotoHelp =
    "Directs DOS to a labelled line in a batch program.\r\n\r\nGOTO label\r\n\r\n"
    "  label   Specifies a text string used in the batch program as a label.\r\n\r\n"
    "You type a label on a line by itself, beginning with a colon.\r\n";
constexpr std::string_view kIfHelp =
    "Performs conditional processing in batch programs.\r\n\r\n"
    "IF [NOT] ERRORLEVEL number command\r\n"
    "IF [NOT] string1==string2 command\r\n"
    "IF [NOT] EXIST filename command\r\n\r\n"
    "  NOT               Specifies that DOS should carry out the command only\r\n"
    "                    if the condition is false.\r\n"
    "  ERRORLEVEL number Specifies a true condition if the last program run returned\r\n"
    "                    an exit code equal to or greater than the number specified.\r\n"
    "  command           Specifies the command to carry out if the condition is\r\n"
    "                    met.\r\n"
    "  string1==string2  Specifies a true condition if the specified text strings\r\n"
    "                    match.\r\n"
    "  EXIST filename    Specifies a true condition if the specified filename\r\n"
    "                    exists.\r\n";
constexpr std::string_view kMkdirHelp =
    "Creates a directory.\r\n\r\nMKDIR [drive:]path\r\nMD [drive:]path\r\n";
constexpr std::string_view kPathHelp =
    "Displays or sets a search path for executable files.\r\n\r\n"
    "PATH [[drive:]path[;...]]\r\nPATH ;\r\n\r\n"
    "Type PATH ; to clear all search-path settings and direct DOS to search\r\n"
    "only in the current directory.\r\n"
    "Type PATH without parameters to display the current path.\r\n";
constexpr std::string_view kPauseHelp =
    "Suspends processing of a batch program and displays the message:\r\n"
    "\"Press any key to continue . . .\"\r\n\r\nPAUSE\r\n";
constexpr std::string_view kPromptHelp =
    "Changes the DOS command prompt.\r\n\r\n"
    "PROMPT [text]\r\n\r\n"
    "  text    Specifies a new command prompt.\r\n\r\n"
    "Prompt can be made up of normal characters and the following special codes:\r\n\r\n"
    "  $Q   = (equal sign)\r\n"
    "  $$   $ (dollar sign)\r\n"
    "  $T   Current time\r\n"
    "  $D   Current date\r\n"
    "  $P   Current drive and path\r\n"
    "  $V   DOS version number\r\n"
    "  $N   Current drive\r\n"
    "  $G   > (greater-than sign)\r\n"
    "  $L   < (less-than sign)\r\n"
    "  $B   | (pipe)\r\n"
    "  $H   Backspace (erases previous character)\r\n"
    "  $E   Escape code (ASCII code 27)\r\n"
    "  $_   Carriage return and linefeed\r\n\r\n"
    "Type PROMPT without parameters to reset the prompt to the default setting.\r\n";
constexpr std::string_view kRemHelp =
    "Records comments (remarks) in a batch file or CONFIG.SYS.\r\n\r\nREM [comment]\r\n";
constexpr std::string_view kRmdirHelp =
    "Removes (deletes) a directory.\r\n\r\nRMDIR [drive:]path\r\nRD [drive:]path\r\n";
constexpr std::string_view kSetHelp =
    "Displays, sets, or removes DOS environment variables.\r\n\r\n"
    "SET [variable=[string]]\r\n\r\n"
    "  variable  Specifies the environment-variable name.\r\n"
    "  string    Specifies a series of characters to assign to the variable.\r\n\r\n"
    "Type SET without parameters to display the current environment variables.\r\n";
constexpr std::string_view kShiftHelp =
    "Changes the position of replaceable parameters in a batch file.\r\n\r\nSHIFT\r\n";
constexpr std::string_view kVerHelp = "Displays the DOS version.\r\n\r\nVER\r\n";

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
