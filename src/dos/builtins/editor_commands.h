// EDIT, the full-screen text editor, as a DOS command; its row is in
// editor_command_list.cpp and the editor itself in dos/editor/.
#pragma once

#include "dos/builtins/command_table.h"

namespace vex::dos::builtins {

void registerEditorCommands(CommandTable& table);

int cmdEdit(DosSession& session, const CommandArgs& args);

}  // namespace vex::dos::builtins
