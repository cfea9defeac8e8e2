// The DOS commands that work on files and folders of the drives: COPY, MOVE, REN/RENAME,
// DEL/ERASE, DELTREE, TYPE, DIR and ATTRIB, one file each in this folder; their rows are
// in file_command_list.cpp.
#pragma once

#include "dos/builtins/command_table.h"

namespace vex::dos::builtins {

void registerFileCommands(CommandTable& table);

int cmdAttrib(DosSession& session, const CommandArgs& args);
int cmdCopy(DosSession& session, const CommandArgs& args);
int cmdDel(DosSession& session, const CommandArgs& args);
int cmdDeltree(DosSession& session, const CommandArgs& args);
int cmdDir(DosSession& session, const CommandArgs& args);
int cmdMove(DosSession& session, const CommandArgs& args);
int cmdRename(DosSession& session, const CommandArgs& args);
int cmdType(DosSession& session, const CommandArgs& args);

}  // namespace vex::dos::builtins
