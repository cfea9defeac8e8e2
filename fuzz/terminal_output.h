// What the terminal may be sent: the renderer's own cursor, colour and clear sequences and
// UTF-8 glyphs, nothing else that a terminal would act on. Shared by the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vex::fuzzing {

// "" when the output is clean; else what is wrong and where.
inline std::string terminalOutputFault(std::string_view out) {
  std::size_t i = 0;
  auto at = [&](const char* what) { return std::string(what) + " at byte " + std::to_string(i); };
  while (i < out.size()) {
    const auto b = static_cast<std::uint8_t>(out[i]);
    if (b == 0x1B) {
      // CSI, an optional ?, digits and semicolons, and one of the renderer's finals.
      std::size_t j = i + 1;
      if (j >= out.size() || out[j] != '[') return at("ESC not starting a CSI");
      ++j;
      const bool privateMode = j < out.size() && out[j] == '?';
      if (privateMode) ++j;
      const std::size_t params = j;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
      if (j >= out.size()) return at("unfinished CSI");
      const char final = out[j];
      const std::string_view p = out.substr(params, j - params);
      const bool ok = privateMode ? (p == "25" && (final == 'h' || final == 'l'))
                                  : (final == 'H' || final == 'm' || (final == 'J' && p == "2"));
      if (!ok) return at("a CSI the renderer does not send");
      i = j + 1;
      continue;
    }
    if (b < 0x20 || b == 0x7F) return at("a C0 control byte");
    if (b < 0x80) {
      ++i;
      continue;
    }
    // One whole UTF-8 character, not a C1 control.
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || b > 0xF4 || i + length > out.size()) return at("invalid UTF-8");
    char32_t cp = b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<std::uint8_t>(out[i + k]);
      if ((c & 0xC0) != 0x80) return at("invalid UTF-8");
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return at("invalid UTF-8");
    if (cp <= 0x9F) return at("a C1 control character");
    i += length;
  }
  return "";
}

}  // namespace vex::fuzzing
