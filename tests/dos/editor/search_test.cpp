// Finding text: case, whole words, the wrap from the end to the start, and no match.
#include "dos/editor/search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vex::dos::editor {
namespace {

TEST(Search, FindNext) {
  struct Case {
    std::string name;
    std::string text;
    bool matchCase;
    bool wholeWord;
    Position from;
    std::optional<Position> hit;
  };
  const Document doc = Document::fromBytes("Cat concat\r\nthe cat_s CAT\r\ncat");
  const Case cases[] = {
      {"any case, from the start", "cat", false, false, {0, 0}, Position{0, 0}},
      {"inside a word", "cat", false, false, {0, 1}, Position{0, 7}},
      {"match case skips Cat", "cat", true, false, {0, 0}, Position{0, 7}},
      {"whole word skips concat and cat_s", "cat", false, true, {0, 1}, Position{1, 10}},
      {"whole word and case", "cat", true, true, {0, 1}, Position{2, 0}},
      {"wraps to the start", "Cat", true, false, {0, 1}, Position{0, 0}},
      {"wraps within the first line", "Cat", true, false, {2, 1}, Position{0, 0}},
      {"not there", "dog", false, false, {0, 0}, std::nullopt},
      {"empty text", "", false, false, {0, 0}, std::nullopt},
      {"spans lines", "t\ncat", false, false, {0, 0}, std::nullopt},
      {"longer than every line", std::string(40, 'c'), false, false, {0, 0}, std::nullopt},
      {"from past the end", "concat", false, false, {9, 9}, Position{0, 4}},
  };
  for (const Case& c : cases) {
    const auto got = findNext(doc, FindOptions{c.text, c.matchCase, c.wholeWord}, c.from);
    EXPECT_EQ(got, c.hit) << c.name;
  }
}

TEST(Search, CodePageBytesAboveAsciiMatchAsThemselves) {
  const Document doc = Document::fromBytes("\x82t\x82 \x90T\x90");  // é and É
  EXPECT_EQ(findNext(doc, FindOptions{"\x90T", false, false}, {0, 0}), (Position{0, 4}));
  EXPECT_EQ(findNext(doc, FindOptions{"\x82T", false, false}, {0, 0}), (Position{0, 0}));
}

}  // namespace
}  // namespace vex::dos::editor
