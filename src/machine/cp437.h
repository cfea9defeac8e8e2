// Code page 437 and Unicode: one 256-entry table, glyphs for 0x01-0x1F and 0x7F.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vex::machine {

// The glyph of a byte (0x00 and 0xFF as a blank where a dump wants them so is the caller's).
char32_t cp437ToUnicode(std::uint8_t byte);
// The byte whose glyph is this character; also maps the control characters U+0000..U+001F
// and U+007F to themselves. nullopt when code page 437 has no such character.
std::optional<std::uint8_t> unicodeToCp437(char32_t ch);
// Every byte as its glyph, UTF-8 encoded.
std::string cp437ToUtf8(std::string_view bytes);
// UTF-8 to code page 437 bytes; characters with no code page 437 form and invalid UTF-8
// are dropped.
std::string utf8ToCp437(std::string_view utf8);
// Appends a character as UTF-8.
void appendUtf8(std::string& out, char32_t ch);

}  // namespace vex::machine
