// Finding text in a document, as Find, Repeat Last Find and Change do: within one line,
// optionally ignoring the case of letters and only as a whole word.
#pragma once

#include <optional>
#include <string>

#include "dos/editor/document.h"

namespace vex::dos::editor {

struct FindOptions {
  std::string text;
  bool matchCase = false;
  bool wholeWord = false;
};

// The first match at or after from, going on from the start of the document when the end is
// reached; nullopt when there is none (or the text is empty or spans lines).
std::optional<Position> findNext(const Document& doc, const FindOptions& options, Position from);

// A letter, digit or underscore: what a whole word is made of.
bool isWordByte(char c);

}  // namespace vex::dos::editor
