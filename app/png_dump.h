// The screen as a PNG picture: each cell drawn with an 8x16 PC console font (PSF1 or PSF2
// with a Unicode table, gzipped or not) in the 16 VGA colours.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machine/screen.h"

namespace vex::app {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";

// The 16 PC colours as 0xRRGGBB, in PC colour order.
extern const std::array<std::uint32_t, 16> kVgaPalette;

class ConsoleFont {
 public:
  using Glyph = std::array<std::uint8_t, kGlyphHeight>;  // one byte a row, bit 7 leftmost

  // Reads a PSF1 or PSF2 font; nullopt and a one-line reason when it cannot be used.
  static std::optional<ConsoleFont> load(const std::string& path, std::string* error);
  // Parses the bytes of a font file (already inflated).
  static std::optional<ConsoleFont> parse(const std::vector<std::uint8_t>& data,
                                          std::string* error);

  // The glyph for a character; the replacement glyph (or a blank) when the font has none.
  const Glyph& glyph(char32_t ch) const;

 private:
  std::vector<Glyph> glyphs_;
  std::map<char32_t, std::size_t> byChar_;
  Glyph blank_{};
};

// The font to draw with: $VEX_FONT when set, else the console-data default.
std::string consoleFontPath();

// Writes the screen to FILE as a 640x400 16-colour PNG; false and a one-line reason on
// failure. The hardware cursor is not drawn: it shows only while a line is typed, and a
// final dump never comes in the middle of one.
bool writeScreenPng(const machine::Screen& screen, const ConsoleFont& font, const std::string& file,
                    std::string* error);

}  // namespace vex::app
