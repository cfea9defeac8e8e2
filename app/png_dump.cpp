#include "png_dump.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/cp437.h"

namespace vex::app {

const std::array<std::uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// Console fonts are a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFontBytes = 4 << 20;

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
         static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// One UTF-8 character from the PSF2 table; nullopt on a malformed one.
std::optional<char32_t> readUtf8(const std::vector<std::uint8_t>& d, std::size_t& at) {
  const std::uint8_t lead = d[at];
  int more = 0;
  char32_t ch = 0;
  if (lead < 0x80) {
    ch = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    ch = lead & 0x1F;
    more = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    ch = lead & 0x0F;
    more = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    ch = lead & 0x07;
    more = 3;
  } else {
    return std::nullopt;
  }
  ++at;
  for (int i = 0; i < more; ++i, ++at) {
    if (at >= d.size() || (d[at] & 0xC0) != 0x80) return std::nullopt;
    ch = ch << 6 | (d[at] & 0x3F);
  }
  return ch;
}

}  // namespace

std::optional<ConsoleFont> ConsoleFont::parse(const std::vector<std::uint8_t>& d,
                                              std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return std::optional<ConsoleFont>();
  };
  ConsoleFont font;
  std::size_t count = 0;
  std::size_t glyphBytes = 0;
  std::size_t glyphsAt = 0;
  std::size_t width = 8;
  std::size_t height = 0;
  bool psf2 = false;
  bool hasTable = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const std::uint8_t mode = d[2];
    count = (mode & 0x01) ? 512 : 256;
    height = d[3];
    glyphBytes = height;
    glyphsAt = 4;
    hasTable = (mode & 0x06) != 0;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572) {
    psf2 = true;
    glyphsAt = le32(d, 8);
    hasTable = (le32(d, 12) & 1) != 0;
    count = le32(d, 16);
    glyphBytes = le32(d, 20);
    height = le32(d, 24);
    width = le32(d, 28);
  } else {
    return fail("is not a PSF console font");
  }
  if (width != kGlyphWidth || height != kGlyphHeight || glyphBytes != kGlyphHeight) {
    return fail("has " + std::to_string(width) + "x" + std::to_string(height) +
                " glyphs, not 8x16");
  }
  if (!hasTable) return fail("has no Unicode table");
  if (glyphsAt > d.size() || count > (d.size() - glyphsAt) / glyphBytes) {
    return fail("is cut short");
  }
  font.glyphs_.resize(count);
  for (std::size_t g = 0; g < count; ++g) {
    std::memcpy(font.glyphs_[g].data(), &d[glyphsAt + g * glyphBytes], kGlyphHeight);
  }

  // Each glyph's entry lists its characters, then (after a sequence mark) combining
  // sequences, which a single cell never needs.
  std::size_t at = glyphsAt + count * glyphBytes;
  for (std::size_t g = 0; g < count; ++g) {
    bool inSequences = false;
    while (true) {
      if (psf2) {
        if (at >= d.size()) return fail("has a Unicode table cut short");
        if (d[at] == 0xFF) {
          ++at;
          break;
        }
        if (d[at] == 0xFE) {
          inSequences = true;
          ++at;
          continue;
        }
        auto ch = readUtf8(d, at);
        if (!ch) return fail("has a malformed Unicode table");
        if (!inSequences) font.byChar_.emplace(*ch, g);
      } else {
        if (at + 1 >= d.size()) return fail("has a Unicode table cut short");
        const char32_t unit = static_cast<char32_t>(d[at] | d[at + 1] << 8);
        at += 2;
        if (unit == 0xFFFF) break;
        if (unit == 0xFFFE) {
          inSequences = true;
          continue;
        }
        if (!inSequences) font.byChar_.emplace(unit, g);
      }
    }
  }
  return font;
}

std::optional<ConsoleFont> ConsoleFont::load(const std::string& path, std::string* error) {
  // gzread reads a plain file as it stands, so both forms load the same way.
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) {
    *error = "cannot read the console font " + path + ": " + std::strerror(errno) +
             " (install the Debian package console-data, or set VEX_FONT to an 8x16 PSF font)";
    return std::nullopt;
  }
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 16384> buffer{};
  int n = 0;
  while ((n = gzread(in, buffer.data(), buffer.size())) > 0) {
    data.insert(data.end(), buffer.begin(), buffer.begin() + n);
    if (data.size() > kMaxFontBytes) break;
  }
  const bool readFailed = n < 0;
  gzclose(in);
  if (readFailed) {
    *error = "cannot read the console font " + path + ": it is damaged";
    return std::nullopt;
  }
  if (data.size() > kMaxFontBytes) {
    *error = "the console font " + path + " is too large to be a console font";
    return std::nullopt;
  }
  std::string why;
  auto font = parse(data, &why);
  if (!font) *error = "the console font " + path + " " + why;
  return font;
}

const ConsoleFont::Glyph& ConsoleFont::glyph(char32_t ch) const {
  if (auto it = byChar_.find(ch); it != byChar_.end()) return glyphs_[it->second];
  if (auto it = byChar_.find(U'\uFFFD'); it != byChar_.end()) return glyphs_[it->second];
  return blank_;
}

std::string consoleFontPath() {
  if (const char* path = std::getenv("VEX_FONT"); path != nullptr && *path != '\0') return path;
  return kDefaultFontPath;
}

namespace {

// Each pixel as a PC colour number.
std::vector<std::uint8_t> renderScreen(const machine::Screen& screen, const ConsoleFont& font) {
  constexpr int width = machine::kCols * kGlyphWidth;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * machine::kRows * kGlyphHeight);
  for (int r = 1; r <= machine::kRows; ++r) {
    for (int c = 1; c <= machine::kCols; ++c) {
      const machine::Cell cell = screen.at(r, c);
      const std::uint8_t fg = cell.attr & 15;
      // The attribute's top bit is blink, which the terminal does not show either.
      const std::uint8_t bg = (cell.attr >> 4) & 7;
      // Byte 0 is drawn blank, as on a PC, whatever the font keeps for U+0000.
      static const ConsoleFont::Glyph kBlank{};
      const ConsoleFont::Glyph& g =
          cell.ch == 0 ? kBlank : font.glyph(machine::cp437ToUnicode(cell.ch));
      for (int y = 0; y < kGlyphHeight; ++y) {
        const std::uint8_t bits = g[static_cast<std::size_t>(y)];
        std::uint8_t* row = &pixels[static_cast<std::size_t>(((r - 1) * kGlyphHeight + y) * width +
                                                             (c - 1) * kGlyphWidth)];
        for (int x = 0; x < kGlyphWidth; ++x) row[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
  return pixels;
}

// libpng reports its errors by longjmp, so this part holds nothing with a destructor.
bool writePng(png_structp png, png_infop info, FILE* out, std::uint8_t* packed) {
  constexpr int width = machine::kCols * kGlyphWidth;
  constexpr int height = machine::kRows * kGlyphHeight;
  std::array<png_color, 16> colours{};
  std::array<png_bytep, height> rows{};
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = png_color{static_cast<png_byte>(kVgaPalette[i] >> 16),
                           static_cast<png_byte>(kVgaPalette[i] >> 8),
                           static_cast<png_byte>(kVgaPalette[i])};
  }
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_set_compression_level(png, 9);
  for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = packed + y * (width / 2);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

}  // namespace

bool writeScreenPng(const machine::Screen& screen, const ConsoleFont& font, const std::string& file,
                    std::string* error) {
  const std::vector<std::uint8_t> pixels = renderScreen(screen, font);
  // Two pixels a byte: 4-bit palette indices, the first in the high nibble.
  std::vector<std::uint8_t> packed(pixels.size() / 2);
  for (std::size_t i = 0; i < packed.size(); ++i) {
    packed[i] = static_cast<std::uint8_t>(pixels[2 * i] << 4 | pixels[2 * i + 1]);
  }

  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    *error = "cannot write " + file + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(out);
    *error = "cannot write " + file + ": out of memory";
    return false;
  }
  const bool written = writePng(png, info, out, packed.data());
  png_destroy_write_struct(&png, &info);
  if (!written) {
    std::fclose(out);
    std::remove(file.c_str());
    *error = "cannot write " + file + ": the PNG writer failed";
    return false;
  }
  const bool closed = std::fclose(out) == 0;
  if (!closed) {
    *error = "cannot write " + file + ": " + std::strerror(errno);
    std::remove(file.c_str());
    return false;
  }
  return true;
}

}  // namespace vex::app
