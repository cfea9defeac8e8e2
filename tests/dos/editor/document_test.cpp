// The document model: a file's bytes come back unchanged, and edits change exactly the bytes
// they cover, checked against a plain byte string edited the same way.
#include "dos/editor/document.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dos/editor/gap_buffer.h"

namespace vex::dos::editor {
namespace {

TEST(Document, BytesComeBackAsTheyWereRead) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"crlf with a final line end", "a\r\nb\r\n"},
      {"lf host file", "a\nb\n"},
      {"no final line end", "a\r\nb"},
      {"mixed line ends", "a\r\nb\nc\r\n"},
      {"a lone cr is text", "a\rb\r\n"},
      {"cr at the very end", "a\r"},
      {"final ctrl-z", "a\r\n\x1A"},
      {"ctrl-z inside stays text",
       "a\x1A"
       "b\r\n"},
      {"only ctrl-z", "\x1A"},
      {"two ctrl-z", "a\x1A\x1A"},
      {"nul bytes", std::string("a\0b\r\n\0", 6)},
      {"blank lines", "\r\n\r\n\n\n"},
  };
  for (const auto& [name, bytes] : cases) {
    const Document doc = Document::fromBytes(bytes);
    EXPECT_EQ(doc.toBytes(), bytes) << name;
    EXPECT_EQ(doc.byteCount(), bytes.size()) << name;
    EXPECT_FALSE(doc.modified()) << name;
  }
}

TEST(Document, LinesAndTheLineEndOfNewLines) {
  const Document doc = Document::fromBytes("one\ntwo\r\nthree\x1A");
  ASSERT_EQ(doc.lineCount(), 3u);
  EXPECT_EQ(doc.line(0), "one");
  EXPECT_EQ(doc.line(2), "three");
  EXPECT_EQ(doc.lineEnd(0), LineEnd::kLf);
  EXPECT_EQ(doc.lineEnd(1), LineEnd::kCrLf);
  EXPECT_EQ(doc.newLineEnd(), LineEnd::kLf);  // the first one the file has
  EXPECT_TRUE(doc.endsWithCtrlZ());
  EXPECT_EQ(Document::fromBytes("no end").newLineEnd(), LineEnd::kCrLf);
  EXPECT_EQ(doc.text({0, 1}, {2, 2}), "ne\ntwo\nth");
}

// The byte offset of a position, counted on the document's own lines and line ends.
std::size_t offsetOf(const Document& doc, Position p) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < p.line; ++i) {
    offset += doc.line(i).size();
    offset += doc.lineEnd(i) == LineEnd::kCrLf ? 2 : doc.lineEnd(i) == LineEnd::kLf ? 1 : 0;
  }
  return offset + p.col;
}

TEST(Document, RandomEditsChangeExactlyTheBytesTheyCover) {
  for (const std::string start : {"", "ab\r\ncd\r\n\r\nef\x1A", "x\ny\nz"}) {
    std::mt19937 random(7);
    Document doc = Document::fromBytes(start);
    std::string bytes = start;
    const std::string newEnd = doc.newLineEnd() == LineEnd::kCrLf ? "\r\n" : "\n";
    const std::string tail = doc.endsWithCtrlZ() ? "\x1A" : "";
    auto randomPosition = [&] {
      const std::size_t line = random() % doc.lineCount();
      return Position{line, random() % (doc.line(line).size() + 1)};
    };
    for (int step = 0; step < 2000; ++step) {
      const Position a = randomPosition();
      if (random() % 2 == 0) {
        static const std::string pieces[] = {"q", "\n", "rs\ntu", "\n\n", "v\r", "\tw"};
        const std::string& text = pieces[random() % 6];
        std::string raw;
        for (char c : text) raw += c == '\n' ? newEnd : std::string(1, c);
        bytes.insert(offsetOf(doc, a), raw);
        const Position after = doc.insert(a, text);
        EXPECT_EQ(offsetOf(doc, after), offsetOf(doc, a) + raw.size());
      } else {
        const Position b = randomPosition();
        const std::size_t from = offsetOf(doc, std::min(a, b));
        const std::size_t to = offsetOf(doc, std::max(a, b));
        bytes.erase(from, to - from);
        doc.erase(a, b);
      }
      ASSERT_EQ(doc.toBytes(), bytes) << "step " << step << " from \"" << start << '"';
      ASSERT_EQ(doc.byteCount(), bytes.size()) << "step " << step;
      ASSERT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    }
    EXPECT_TRUE(doc.modified() || start.empty());
  }
}

TEST(Document, PositionsOutsideTheTextAreClamped) {
  Document doc = Document::fromBytes("ab\r\ncd");
  EXPECT_EQ(doc.clamp({9, 9}), (Position{1, 2}));
  EXPECT_EQ(doc.clamp({0, 9}), (Position{0, 2}));
  doc.insert({9, 9}, "!");
  doc.erase({0, 1}, {0, 99});
  doc.overwrite({1, 0}, 'X');
  doc.overwrite({1, 3}, 'Y');  // past the end it adds
  EXPECT_EQ(doc.toBytes(), "a\r\nXd!Y");
}

TEST(GapBuffer, StringsSurviveAFullStore) {
  // A store with no gap left must not move its strings onto themselves.
  GapBuffer<std::string> buffer;
  buffer.insert(0, std::vector<std::string>(16, std::string(40, 'x')));
  std::size_t n = buffer.size();
  while (n < 64) buffer.insert(n++, std::string(40, 'y'));
  buffer.erase(3, 1);
  buffer.insert(60, std::string("z"));
  buffer.erase(1, 1);
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    ASSERT_FALSE(buffer[i].empty()) << i;
  }
}

TEST(GapBuffer, EditsAnywhereKeepTheOrder) {
  GapBuffer<int> buffer;
  std::vector<int> model;
  std::mt19937 random(3);
  for (int step = 0; step < 3000; ++step) {
    const std::size_t at = random() % (model.size() + 1);
    if (random() % 3 != 0 || model.empty()) {
      const std::vector<int> values(random() % 4 + 1, step);
      buffer.insert(at, values);
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), values.begin(), values.end());
    } else {
      const std::size_t n = std::min<std::size_t>(random() % 5, model.size() - at);
      buffer.erase(at, n);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(at),
                  model.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    ASSERT_EQ(buffer.size(), model.size());
  }
  for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(buffer[i], model[i]) << i;
}

}  // namespace
}  // namespace vex::dos::editor
