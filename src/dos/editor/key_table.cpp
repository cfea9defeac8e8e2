#include "dos/editor/key_table.h"

#include <map>

#include "machine/keyboard.h"
#include "machine/modified_keys.h"

namespace vex::dos::editor {

namespace keys = machine::keys;

Command commandForKey(const std::string& key) {
  static const std::map<std::string, Command> kTable = {
      {keys::kUp, Command::kUp},
      {keys::kDown, Command::kDown},
      {keys::kLeft, Command::kLeft},
      {keys::kRight, Command::kRight},
      {keys::kHome, Command::kHome},
      {keys::kEnd, Command::kEnd},
      {keys::kPgUp, Command::kPageUp},
      {keys::kPgDn, Command::kPageDown},
      {keys::kCtrlHome, Command::kDocumentStart},
      {keys::kCtrlEnd, Command::kDocumentEnd},
      {keys::kCtrlLeft, Command::kWordLeft},
      {keys::kCtrlRight, Command::kWordRight},
      {keys::kCtrlUp, Command::kScrollUp},
      {keys::kCtrlDown, Command::kScrollDown},
      {keys::kShiftUp, Command::kSelectUp},
      {keys::kShiftDown, Command::kSelectDown},
      {keys::kShiftLeft, Command::kSelectLeft},
      {keys::kShiftRight, Command::kSelectRight},
      {keys::kShiftHome, Command::kSelectHome},
      {keys::kShiftEnd, Command::kSelectEnd},
      {keys::kShiftPgUp, Command::kSelectPageUp},
      {keys::kShiftPgDn, Command::kSelectPageDown},
      {std::string(1, keys::kEnter), Command::kEnter},
      {std::string(1, keys::kTab), Command::kTab},
      {std::string(1, keys::kBackspace), Command::kBackspace},
      {keys::kDelete, Command::kDelete},
      {keys::kInsert, Command::kToggleInsert},
      {keys::kShiftDelete, Command::kCut},
      {std::string(1, '\x18'), Command::kCut},  // Ctrl-X
      {keys::kCtrlInsert, Command::kCopy},
      {std::string(1, keys::kCtrlC), Command::kCopy},
      {keys::kShiftInsert, Command::kPaste},
      {std::string(1, '\x16'), Command::kPaste},  // Ctrl-V
      {keys::function(3), Command::kRepeatFind},
      {keys::function(1), Command::kHelpKeys},
      {keys::function(10), Command::kMenu},
      {keys::kAltF10, Command::kMenu},
  };
  const auto it = kTable.find(key);
  return it == kTable.end() ? Command::kNone : it->second;
}

}  // namespace vex::dos::editor
