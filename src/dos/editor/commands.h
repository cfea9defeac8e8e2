// What a key or a menu item asks the editor to do.
#pragma once

namespace vex::dos::editor {

enum class Command {
  kNone,
  // Moving; the selecting forms extend the selection as they move.
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kDocumentStart,
  kDocumentEnd,
  kWordLeft,
  kWordRight,
  kScrollUp,
  kScrollDown,
  kSelectUp,
  kSelectDown,
  kSelectLeft,
  kSelectRight,
  kSelectHome,
  kSelectEnd,
  kSelectPageUp,
  kSelectPageDown,
  // Editing.
  kEnter,
  kTab,
  kBackspace,
  kDelete,
  kToggleInsert,
  kCut,
  kCopy,
  kPaste,
  kClear,
  // Searching.
  kFind,
  kRepeatFind,
  kChange,
  kGoToLine,
  // Files and the program.
  kNew,
  kOpen,
  kSave,
  kSaveAs,
  kExit,
  kMenu,
  kHelpKeys,
  kAbout,
};

}  // namespace vex::dos::editor
