// The system commands: SORT, FC, MEM, LABEL, PRINT, UNDELETE, FORMAT, DISKCOPY, SYS, FDISK and
// COMMAND, one file each in this folder; system_command_list.cpp puts them into a table.
#pragma once

#include "dos/builtins/command_table.h"

namespace vex::dos::builtins {

void registerSystemCommands(CommandTable& table);

int cmdSort(DosSession& session, const CommandArgs& args);
int cmdFc(DosSession& session, const CommandArgs& args);
int cmdMem(DosSession& session, const CommandArgs& args);
int cmdLabel(DosSession& session, const CommandArgs& args);
int cmdPrint(DosSession& session, const CommandArgs& args);
int cmdUndelete(DosSession& session, const CommandArgs& args);
int cmdFormat(DosSession& session, const CommandArgs& args);
int cmdDiskcopy(DosSession& session, const CommandArgs& args);
int cmdSys(DosSession& session, const CommandArgs& args);
int cmdMount(DosSession& session, const CommandArgs& args);
int cmdChkdsk(DosSession& session, const CommandArgs& args);
int cmdFdisk(DosSession& session, const CommandArgs& args);
int cmdCommand(DosSession& session, const CommandArgs& args);
// The line COMMAND runs itself: the text after /C or /K.
std::vector<std::string> commandRunsLines(const DosSession& session, const CommandArgs& args);

}  // namespace vex::dos::builtins
