// The check that every command passes before it starts, wherever its line came from: what
// its row declares it may do to a drive, the rules about a whole command, and the file its
// output goes to, against the restriction level in force.
#pragma once

#include "dos/builtins/command_table.h"
#include "dos/interpreter/command_line.h"

namespace vex::dos {

struct DosSession;

// The operations this call of the command may do: the row's own, or its call's.
FileOps declaredOps(const DosSession& session, const builtins::CommandRow& row,
                    const builtins::CommandArgs& args);

// True when the level forbids the call; the command must not start.
bool commandRefused(const DosSession& session, const builtins::CommandRow& row,
                    const builtins::CommandArgs& args);

// What an output redirection would do: creating or writing a file; nothing for a device
// or a name that cannot be opened at all.
FileOps redirectionOps(const DosSession& session, const CommandLine& command);
// True when the level forbids the redirection; the file must not be opened.
bool redirectionRefused(const DosSession& session, const CommandLine& command);

}  // namespace vex::dos
