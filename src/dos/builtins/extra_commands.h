// The text filters MORE and FIND, VOL, DATE, TIME, TREE, HELP and XCOPY, one file each in this
// folder; extra_command_list.cpp puts them into a table.
#pragma once

#include "dos/builtins/command_table.h"

namespace vex::dos::builtins {

void registerExtraCommands(CommandTable& table);

int cmdMore(DosSession& session, const CommandArgs& args);
int cmdFind(DosSession& session, const CommandArgs& args);
int cmdVol(DosSession& session, const CommandArgs& args);
int cmdDate(DosSession& session, const CommandArgs& args);
int cmdTime(DosSession& session, const CommandArgs& args);
int cmdTree(DosSession& session, const CommandArgs& args);
int cmdHelp(DosSession& session, const CommandArgs& args);
int cmdXcopy(DosSession& session, const CommandArgs& args);

}  // namespace vex::dos::builtins
