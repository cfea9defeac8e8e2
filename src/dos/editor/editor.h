// The state of an editing session apart from any drawing: the document, the cursor, the
// selection, the clipboard, the insert mode and the part of the text the window shows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "dos/editor/commands.h"
#include "dos/editor/document.h"
#include "dos/editor/search.h"

namespace vex::dos::editor {

inline constexpr std::size_t kTabWidth = 8;

// What a text of so many bytes and lines costs in memory, each line with its own record.
inline constexpr std::size_t memoryCost(std::size_t bytes, std::size_t lines) {
  return bytes + lines * (sizeof(std::string) + 8);
}

// The screen column (from 0) at which byte col of a line is drawn, tabs expanded.
std::size_t visualColumn(const std::string& line, std::size_t col);
// The byte of a line drawn at a screen column (the line's length past its end).
std::size_t byteAtColumn(const std::string& line, std::size_t column);

class Editor {
 public:
  // maxMemory bounds the text's memoryCost(); edits that would pass it are refused.
  Editor(std::size_t textRows, std::size_t textColumns, std::size_t maxMemory);

  const Document& document() const { return doc_; }
  void setDocument(Document doc);

  Position cursor() const { return cursor_; }
  void moveTo(Position p, bool extend = false);
  bool hasSelection() const { return anchor_ && *anchor_ != cursor_; }
  // The selection's start and end, in order; empty at the cursor when there is none.
  std::pair<Position, Position> selection() const;
  void select(Position from, Position to);

  bool insertMode() const { return insertMode_; }
  const std::string& clipboard() const { return clipboard_; }

  // The first line and screen column the window shows.
  std::size_t topLine() const { return top_; }
  std::size_t leftColumn() const { return left_; }

  // Runs a moving or editing command; others do nothing. False when it could not be done
  // (the text would grow past its memory budget).
  bool apply(Command command);
  // Types a byte at the cursor, replacing the selection.
  bool type(char c);
  // Replaces the selection (or inserts at the cursor) with text; false past the budget.
  bool replaceSelection(std::string_view text);

  // Selects the next match after the cursor; false when there is none.
  bool find(const FindOptions& options);

  void setModified(bool modified) { doc_.setModified(modified); }

 private:
  void moveVertically(std::ptrdiff_t lines, bool extend);
  void keepCursorVisible();
  void deleteSelection();
  bool fits(std::size_t addedBytes, std::size_t addedLines) const;

  Document doc_;
  Position cursor_;
  std::optional<Position> anchor_;
  std::size_t wantedColumn_ = 0;  // the screen column up and down keep to
  std::string clipboard_;
  bool insertMode_ = true;
  std::size_t top_ = 0;
  std::size_t left_ = 0;
  std::size_t rows_;
  std::size_t columns_;
  std::size_t maxMemory_;
};

}  // namespace vex::dos::editor
