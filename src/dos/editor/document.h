// The text being edited: code page 437 lines, each with the line end it was read with, so
// that saving gives back every byte outside what was edited (a final Ctrl-Z included).
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/editor/gap_buffer.h"

namespace vex::dos::editor {

enum class LineEnd : std::uint8_t { kNone, kLf, kCrLf };

struct Position {
  std::size_t line = 0;
  std::size_t col = 0;  // a byte of the line; its length is the place after the last
  auto operator<=>(const Position&) const = default;
};

class Document {
 public:
  Document();
  // Splits a file's bytes into lines: LF and CR LF end a line, a lone CR is text; a Ctrl-Z
  // that ends the file is kept apart.
  static Document fromBytes(std::string_view bytes);
  std::string toBytes() const;

  std::size_t lineCount() const { return lines_.size(); }
  const std::string& line(std::size_t i) const { return lines_[i].text; }
  LineEnd lineEnd(std::size_t i) const { return lines_[i].end; }
  // The bytes the file would have now.
  std::size_t byteCount() const { return bytes_; }
  // What a new line ends with: the file's first line end, CR LF for a file without one.
  LineEnd newLineEnd() const { return newLineEnd_; }
  bool endsWithCtrlZ() const { return ctrlZ_; }

  Position end() const { return {lineCount() - 1, line(lineCount() - 1).size()}; }
  // The nearest position that exists.
  Position clamp(Position p) const;

  // Inserts text in which '\n' starts a new line; returns the position after it.
  Position insert(Position at, std::string_view text);
  // Removes what lies between two positions (in either order).
  void erase(Position from, Position to);
  // The text between two positions, lines joined by '\n'.
  std::string text(Position from, Position to) const;
  // Overwrites the byte at a position inside a line.
  void overwrite(Position at, char c);

  bool modified() const { return modified_; }
  void setModified(bool modified) { modified_ = modified; }

 private:
  struct Line {
    std::string text;
    LineEnd end = LineEnd::kNone;
  };
  static std::size_t endBytes(LineEnd end) {
    return end == LineEnd::kCrLf ? 2 : end == LineEnd::kLf ? 1 : 0;
  }

  GapBuffer<Line> lines_;
  std::size_t bytes_ = 0;
  LineEnd newLineEnd_ = LineEnd::kCrLf;
  bool ctrlZ_ = false;
  bool modified_ = false;
};

}  // namespace vex::dos::editor
