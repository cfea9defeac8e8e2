// The handlers of the internal commands, one file each in this folder; command_list.cpp
// puts them into the command table.
#pragma once

#include "dos/builtins/command_table.h"

namespace vex::dos::builtins {

int cmdCall(DosSession& session, const CommandArgs& args);
int cmdChdir(DosSession& session, const CommandArgs& args);
int cmdChoice(DosSession& session, const CommandArgs& args);
int cmdCls(DosSession& session, const CommandArgs& args);
int cmdEcho(DosSession& session, const CommandArgs& args);
int cmdExit(DosSession& session, const CommandArgs& args);
int cmdGoto(DosSession& session, const CommandArgs& args);
int cmdFor(DosSession& session, const CommandArgs& args);
// FOR's command for each item of its set; none for a line FOR would refuse.
std::vector<std::string> forRunsLines(const DosSession& session, const CommandArgs& args);
int cmdIf(DosSession& session, const CommandArgs& args);
// The command IF runs: its condition holds and a command follows.
std::vector<std::string> ifRunsLines(const DosSession& session, const CommandArgs& args);
int cmdMkdir(DosSession& session, const CommandArgs& args);
int cmdPath(DosSession& session, const CommandArgs& args);
int cmdPrompt(DosSession& session, const CommandArgs& args);
int cmdPause(DosSession& session, const CommandArgs& args);
int cmdRem(DosSession& session, const CommandArgs& args);
int cmdRmdir(DosSession& session, const CommandArgs& args);
int cmdSet(DosSession& session, const CommandArgs& args);
int cmdShift(DosSession& session, const CommandArgs& args);
int cmdVer(DosSession& session, const CommandArgs& args);

}  // namespace vex::dos::builtins
