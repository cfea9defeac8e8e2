// The editor's one key table: which key does what outside the menus and dialogs.
#pragma once

#include <string>

#include "dos/editor/commands.h"

namespace vex::dos::editor {

// The command of a key; kNone for a key that types itself or does nothing.
Command commandForKey(const std::string& key);

}  // namespace vex::dos::editor
