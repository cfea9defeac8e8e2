// The number form against the number reader: a single's text reads back to the single
// nearest that text, and to the value itself wherever the value has at most 7 significant
// digits. Arbitrary text given to the reader never reads past its end.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/text_forms.h"

namespace {

using vex::console::numberText;
using vex::console::textToNumber;

[[noreturn]] void fail(const char* what, float value, const std::string& text) {
  std::fprintf(
      stderr, "%s: value %.9g (bits %08x), text \"%s\"\n", what, static_cast<double>(value),
      [&] {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
      }(),
      text.c_str());
  std::abort();
}

// The text as the single nearest to the decimal it shows (strtof rounds correctly).
float nearestSingle(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

void checkValue(float value) {
  const std::string text = numberText(value);
  if (std::isnan(value) || std::isinf(value)) return;
  if (text.empty() || (text[0] != ' ' && text[0] != '-')) fail("no sign character", value, text);
  std::size_t consumed = 0;
  const double read = textToNumber(text, &consumed);
  // The whole text, bar the sign blank, is the number.
  if (consumed + (text[0] == ' ' ? 1 : 0) != text.size()) fail("text not read whole", value, text);
  const float back = static_cast<float>(read);
  if (back != nearestSingle(text)) fail("reads back to another single", value, text);

  // Where the value is the single nearest its own 7-digit decimal, the text gives it back.
  char seven[32];
  std::snprintf(seven, sizeof seven, "%.6e", static_cast<double>(value));
  if (nearestSingle(seven) == value && back != value) fail("7-digit value lost", value, text);
  if (std::signbit(back) != std::signbit(value) && value != 0) fail("sign lost", value, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == sizeof(float)) {
    float value;
    std::memcpy(&value, data, sizeof value);
    checkValue(value);
    return 0;
  }
  if (size == 2 * sizeof(std::uint32_t)) {
    // A decimal of at most 7 digits and its single: the case the form must keep exactly.
    std::uint32_t mantissa;
    std::int32_t exponent;
    std::memcpy(&mantissa, data, sizeof mantissa);
    std::memcpy(&exponent, data + sizeof mantissa, sizeof exponent);
    char decimal[48];
    std::snprintf(decimal, sizeof decimal, "%ue%d", mantissa % 10000000, exponent % 60 - 20);
    const float value = nearestSingle(decimal);
    if (!std::isinf(value)) checkValue(value);
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t consumed = 0;
  const double value = textToNumber(text, &consumed);
  if (consumed > size) std::abort();
  if (std::isnan(value)) std::abort();
  if (std::fabs(value) <= 3.4028234663852886e38) checkValue(static_cast<float>(value));
  return 0;
}
