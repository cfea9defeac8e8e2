// One run of the editor on a DOS session: keys from the session's keyboard through the key
// table, the menus and the dialogs; the file read and saved through edit_file. The screen is
// given back as it was when the editor leaves.
#pragma once

#include <string_view>

namespace vex::dos {
struct DosSession;
}

namespace vex::dos::editor {

// Edits the DOS file (a new one when it does not exist yet), or an untitled text when the name
// is empty, until File Exit. Returns the exit code: 0.
int runEditor(DosSession& session, std::string_view fileName);

}  // namespace vex::dos::editor
