// The internal commands: one table of rows {name, handler, flags, help}, aliases as rows of
// their own. A handler takes its arguments and returns an exit code; the dispatcher in the
// interpreter handles "/?", the batch-only rule and the errorlevel.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fs/restriction.h"
#include "dos/interpreter/command_line.h"

namespace vex::dos {
struct DosSession;
}

namespace vex::dos::builtins {

// What the running interpreter offers the commands that steer it (ECHO, GOTO, CALL, IF,
// FOR, SHIFT, EXIT).
class CommandHost {
 public:
  virtual ~CommandHost() = default;
  virtual bool echo() const = 0;
  virtual void setEcho(bool on) = 0;
  virtual bool inBatch() const = 0;
  // Runs a command line as this interpreter would (IF's command); returns the errorlevel.
  virtual int runLine(std::string_view line) = 0;
  // Runs a command line, a batch file coming back here when it ends (CALL).
  virtual int callLine(std::string_view line) = 0;
  // The running batch goes on after the label; "Label not found" ends it.
  virtual void gotoLabel(std::string_view label) = 0;
  virtual void shiftParameters() = 0;
  // Ends this interpreter: its batch files and its prompt.
  virtual void requestExit() = 0;
  // Shows a command about to run as a batch line is shown while echo is on (FOR's commands).
  virtual void showCommand(std::string_view line) = 0;
  // Runs a command line; a batch file that it CALLs runs to its end before this returns, so
  // that FOR's next command comes after it.
  virtual int runLineThrough(std::string_view line) = 0;
};

struct CommandArgs {
  std::string name;             // the table name of the command (upper case)
  std::string raw;              // the text after the command word, as typed, redirections removed
  Arguments parsed;             // raw split into words and switches
  CommandHost* host = nullptr;  // set by the interpreter
};

CommandArgs makeCommandArgs(std::string_view name, std::string_view raw, CommandHost* host);

using CommandHandler = int (*)(DosSession&, const CommandArgs&);

namespace flags {
inline constexpr unsigned kNone = 0;
inline constexpr unsigned kSetsErrorlevel = 1;  // the exit code becomes the errorlevel
inline constexpr unsigned kBatchOnly = 2;       // does nothing outside a batch file
inline constexpr unsigned kRawHelp = 4;         // "/?" is help only as the whole argument
// A program file in DOS, not part of COMMAND: a .COM, .EXE or .BAT of the same name in the
// current folder runs instead, as the hand-off batch's "if exist" tests expect.
inline constexpr unsigned kExternal = 8;
}  // namespace flags

// The operations of one call when they depend on its arguments (FORMAT's drive).
using OpsOfCall = FileOps (*)(const DosSession&, const CommandArgs&);
// A rule about the whole command beyond its operations (level 1's DEL of a whole folder):
// true when the level refuses this call.
using CommandRule = bool (*)(const DosSession&, const CommandArgs&, const Restriction&);

// The command lines that a command runs itself (IF's command when its condition holds,
// COMMAND /C's line, FOR's command for each item); none when it runs none.
using RunsLines = std::vector<std::string> (*)(const DosSession&, const CommandArgs&);

struct CommandRow {
  std::string_view name;  // upper case
  CommandHandler handler;
  unsigned flags;
  std::string_view help;  // lines ended by CRLF, shown for "/?"
  // Everything the command may do to a drive through its arguments (redirections are
  // checked apart). The interpreter refuses the call before it starts when the level in
  // force forbids any of them, so a command is never half done. No default: a new row
  // that leaves it out does not build.
  FileOps ops;
  OpsOfCall opsOfCall = nullptr;  // replaces ops when set
  CommandRule rule = nullptr;
  // Checked with the command before either starts, so that the outer command's
  // redirection is not opened for an inner command that the level refuses.
  RunsLines runsLines = nullptr;
};

class CommandTable {
 public:
  // Adds a row; a row of the same name is replaced.
  void add(const CommandRow& row);
  // Case-insensitive; nullptr when no row has the name.
  const CommandRow* find(std::string_view name) const;
  const std::vector<CommandRow>& rows() const { return rows_; }

 private:
  std::vector<CommandRow> rows_;
};

// Every internal command: the rows of each group's registration function.
CommandTable makeCommandTable();

// Group registrations; each group keeps its rows in its own list file.
void registerCoreCommands(CommandTable& table);

// Shared checks for handlers. Each prints its DOS message and returns false on failure.
// Switches must be among the allowed names (case-insensitive): "Invalid switch - /X".
bool checkSwitches(DosSession& session, const CommandArgs& args,
                   std::initializer_list<std::string_view> allowed);
// At most maxWords words: "Too many parameters - X".
bool checkWordCount(DosSession& session, const CommandArgs& args, std::size_t maxWords);

}  // namespace vex::dos::builtins
