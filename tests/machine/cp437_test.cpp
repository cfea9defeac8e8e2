#include "machine/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace vex::machine {
namespace {

TEST(Cp437, GlyphsOfChosenBytes) {
  struct Case {
    int byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, 0x0000}, {0x01, U'☺'}, {0x02, U'☻'}, {0x03, U'♥'}, {0x07, U'•'}, {0x0A, U'◙'},
      {0x0D, U'♪'},   {0x10, U'►'}, {0x13, U'‼'}, {0x14, U'¶'}, {0x15, U'§'}, {0x1B, U'←'},
      {0x1C, U'∟'},   {0x1F, U'▼'}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'},
      {0x80, U'Ç'},   {0x82, U'é'}, {0x9E, U'₧'}, {0x9F, U'ƒ'}, {0xA9, U'⌐'}, {0xB0, U'░'},
      {0xB3, U'│'},   {0xC4, U'─'}, {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xE6, U'µ'},
      {0xEE, U'ε'},   {0xF9, U'∙'}, {0xFA, U'·'}, {0xFC, U'ⁿ'}, {0xFE, U'■'}, {0xFF, 0x00A0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(c.byte)), c.glyph) << "byte " << c.byte;
  }
}

TEST(Cp437, EveryByteHasItsOwnGlyphAndMapsBack) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t glyph = cp437ToUnicode(byte);
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << b << " repeats a glyph";
    EXPECT_EQ(unicodeToCp437(glyph), byte) << "byte " << b;
  }
}

TEST(Cp437, ControlCharactersMapToThemselves) {
  for (char32_t ch = 0; ch < 0x20; ++ch) {
    EXPECT_EQ(unicodeToCp437(ch), static_cast<std::uint8_t>(ch)) << "U+" << std::hex << +ch;
  }
  EXPECT_EQ(unicodeToCp437(0x7F), 0x7F);
}

TEST(Cp437, CharactersWithoutAForm) {
  const char32_t absent[] = {U'€', 0x0100, 0x00A4, 0x4E2D, 0x1F600, 0xD800, 0x110000, 0x0085};
  for (char32_t ch : absent) {
    EXPECT_EQ(unicodeToCp437(ch), std::nullopt) << "U+" << std::hex << +ch;
  }
}

TEST(Cp437, AppendUtf8AtEncodingBoundaries) {
  struct Case {
    char32_t ch;
    const char* utf8;
  };
  const Case cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.ch);
    EXPECT_EQ(out, std::string("x") + c.utf8) << "U+" << std::hex << +c.ch;
  }
}

TEST(Cp437, BytesToUtf8) {
  EXPECT_EQ(cp437ToUtf8("Caf\x82 \xC4\xC4\x01\xFE"), "Café ──☺■");
  EXPECT_EQ(cp437ToUtf8(std::string_view("\0", 1)), std::string(1, '\0'));
  EXPECT_EQ(cp437ToUtf8(""), "");
}

// Octal escapes where a letter follows, which a hex escape would take as a digit.
TEST(Cp437, Utf8ToBytes) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"ascii", "Hello, World!", "Hello, World!"},
      {"accents", "café Ünïcode", "caf\x82 \x9An\213code"},
      {"box drawing", "╔═╗", "\xC9\xCD\xBB"},
      {"glyph of a control byte", "☺♪", "\x01\x0D"},
      {"no form: dropped", "1€2", "12"},
      {"astral, no form", "a😀b", "ab"},
      {"cut short at the end", "a\xC3", "a"},
      {"cut short by ascii", "\303A", "A"},
      {"cut short by a new lead", "\xE2\x94\xC3\xA9", "\x82"},
      {"stray continuation", "\x80\277A", "A"},
      {"never a lead", "\xC0\xC1\xF5\377B", "B"},
      {"overlong two bytes", "\xC1\277C", "C"},
      {"overlong three bytes", "\xE0\x80\257D", "D"},
      {"overlong four bytes", "\xF0\x80\x80\257E", "E"},
      {"surrogate", "\xED\xA0\200F", "F"},
      {"past U+10FFFF", "\xF4\x90\x80\200G", "G"},
      {"no-break space", "\xC2\xA0", "\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ToCp437(c.utf8), c.bytes) << c.name;
  }
}

TEST(Cp437, Utf8RoundTripOfEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf8ToCp437(cp437ToUtf8(all)), all);
}

}  // namespace
}  // namespace vex::machine
