// The console's text forms: number form, number reading, INPUT items, WRITE form.
#include "console/text_forms.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vex::console {
namespace {

constexpr std::size_t kSignificantDigits = 7;

bool isBlank(char c) { return c == ' '; }

// What the number reader steps over inside a number: blank, tab and line feed.
bool isNumberSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A double outside the single range would be undefined to narrow; report it instead.
bool fitsSingle(double value) { return !(std::fabs(value) > static_cast<double>(FLT_MAX)); }

float toSingleSaturated(double value) {
  if (fitsSingle(value)) return static_cast<float>(value);
  return value < 0 ? -std::numeric_limits<float>::infinity()
                   : std::numeric_limits<float>::infinity();
}

// &H and &O numbers: 16-bit signed when the digits fit 16 bits, else 32-bit signed; more than
// 32 bits keep only the low 32.
double readRadix(std::string_view text, std::size_t start, unsigned radix, std::size_t* end) {
  std::uint32_t value = 0;
  bool wide = false;
  std::size_t i = start;
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned digit;
    if (isDigit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (radix == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    if (digit >= radix) break;
    value = value * radix + digit;
    if (value > 0xFFFFu) wide = true;
  }
  if (i == start) {
    *end = 0;
    return 0;
  }
  *end = i;
  if (!wide) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::string numberText(float value) {
  if (std::isnan(value)) return " NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : " INF";
  if (value == 0) return " 0";

  // The exact decimal expansion of a single has at most 112 significant digits, so this
  // prints it without any rounding of its own; the rounding below then sees the true digits.
  char buffer[160];
  int length =
      std::snprintf(buffer, sizeof buffer, "%.119e", std::fabs(static_cast<double>(value)));
  std::string_view printed(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
  std::size_t ePos = printed.find('e');
  if (printed.size() < 3 || ePos == std::string_view::npos) return " 0";
  int exponent = std::atoi(buffer + ePos + 1);

  std::string digits;
  digits.push_back(printed[0]);
  for (std::size_t i = 2; i < ePos && digits.size() <= kSignificantDigits; ++i) {
    digits.push_back(printed[i]);
  }
  digits.resize(kSignificantDigits + 1, '0');
  bool carry = digits[kSignificantDigits] >= '5';
  digits.resize(kSignificantDigits);
  for (std::size_t i = kSignificantDigits; carry && i-- > 0;) {
    if (digits[i] == '9') {
      digits[i] = '0';
    } else {
      ++digits[i];
      carry = false;
    }
  }
  if (carry) {
    digits = "1" + std::string(kSignificantDigits - 1, '0');
    ++exponent;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // The value is digits times 10^scale; exponent is where its first digit stands.
  const int n = static_cast<int>(digits.size());
  const int scale = exponent - n + 1;
  std::string text(1, value < 0 ? '-' : ' ');
  if (scale >= -7 && scale <= 7 && scale + n <= 7) {
    if (scale >= 0) {
      text += digits;
      text.append(static_cast<std::size_t>(scale), '0');
    } else {
      const int after = -scale;
      if (after >= n) {
        text += '.';
        text.append(static_cast<std::size_t>(after - n), '0');
        text += digits;
      } else {
        text += digits.substr(0, static_cast<std::size_t>(n - after));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(n - after));
      }
    }
    return text;
  }
  text += digits[0];
  if (n > 1) {
    text += '.';
    text += digits.substr(1);
  }
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  text += tail;
  return text;
}

double textToNumber(std::string_view text) {
  std::size_t consumed = 0;
  return textToNumber(text, &consumed);
}

double textToNumber(std::string_view text, std::size_t* consumed) {
  std::size_t start = 0;
  while (start < text.size() && isNumberSpace(text[start])) ++start;
  std::string_view rest = text.substr(start);
  *consumed = 0;

  if (!rest.empty() && rest[0] == '&') {
    std::size_t end = 0;
    double value = 0;
    if (rest.size() > 1 && (rest[1] == 'H' || rest[1] == 'h')) {
      value = readRadix(rest, 2, 16, &end);
    } else if (rest.size() > 1 && (rest[1] == 'O' || rest[1] == 'o')) {
      value = readRadix(rest, 2, 8, &end);
    } else {
      value = readRadix(rest, 1, 8, &end);
    }
    *consumed = end;
    return value;
  }

  // A decimal number; blanks, tabs and line feeds inside it are stepped over, so "1 2" is 12.
  // The normalised text goes to from_chars, which knows no locale.
  std::string normal;
  std::size_t pos = 0;
  std::size_t end = 0;  // just past the last byte taken into the number
  auto next = [&](std::size_t from) {
    while (from < rest.size() && isNumberSpace(rest[from])) ++from;
    return from;
  };

  std::size_t at = 0;
  if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) {
    if (rest[at] == '-') normal.push_back('-');
    pos = next(at + 1);
  }
  std::size_t mantissaDigits = 0;
  for (at = pos; at < rest.size() && isDigit(rest[at]); at = next(at + 1)) {
    normal.push_back(rest[at]);
    ++mantissaDigits;
    end = at + 1;
  }
  if (at < rest.size() && rest[at] == '.') {
    std::size_t point = at;
    std::string fraction;
    for (at = next(at + 1); at < rest.size() && isDigit(rest[at]); at = next(at + 1)) {
      fraction.push_back(rest[at]);
      ++mantissaDigits;
      end = at + 1;
    }
    if (mantissaDigits > 0) {
      if (fraction.empty()) {
        end = point + 1;
      } else {
        normal += '.';
        normal += fraction;
      }
    }
  }
  if (mantissaDigits == 0) return 0;

  if (at < rest.size() &&
      (rest[at] == 'E' || rest[at] == 'e' || rest[at] == 'D' || rest[at] == 'd')) {
    std::size_t e = next(at + 1);
    std::string exponent = "e";
    if (e < rest.size() && (rest[e] == '+' || rest[e] == '-')) {
      if (rest[e] == '-') exponent.push_back('-');
      e = next(e + 1);
    }
    bool any = false;
    std::size_t exponentEnd = end;
    for (; e < rest.size() && isDigit(rest[e]); e = next(e + 1)) {
      exponent.push_back(rest[e]);
      any = true;
      exponentEnd = e + 1;
    }
    if (any) {
      normal += exponent;
      end = exponentEnd;
    }
  }

  *consumed = end;
  double value = 0;
  const char* first = normal.data();
  const char* last = normal.data() + normal.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Too small gives 0, too large the infinity of its sign.
    const bool negative = normal[0] == '-';
    const bool tiny = normal.find("e-") != std::string::npos;
    if (tiny) return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  if (ec != std::errc()) return 0;
  (void)ptr;
  return value;
}

std::string toUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string toLower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

double roundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  const double floor = std::floor(value);
  const double fraction = value - floor;  // exact for every finite double
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

std::optional<std::vector<Item>> parseInputLine(std::string_view line,
                                                const std::vector<ItemKind>& kinds) {
  std::vector<Item> items;
  std::size_t pos = 0;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    while (pos < line.size() && isBlank(line[pos])) ++pos;
    std::string_view raw;
    bool quoted = false;
    if (kinds[k] == ItemKind::kText && pos < line.size() && line[pos] == '"') {
      quoted = true;
      std::size_t close = line.find('"', pos + 1);
      if (close == std::string_view::npos) close = line.size();
      raw = line.substr(pos + 1, close - pos - 1);
      pos = close < line.size() ? close + 1 : close;
      // Only blanks may stand between the closing quote and the comma.
      while (pos < line.size() && isBlank(line[pos])) ++pos;
      if (pos < line.size() && line[pos] != ',') return std::nullopt;
    } else {
      std::size_t comma = line.find(',', pos);
      if (comma == std::string_view::npos) comma = line.size();
      raw = line.substr(pos, comma - pos);
      pos = comma;
    }

    if (kinds[k] == ItemKind::kText) {
      items.emplace_back(std::string(quoted ? raw : trimBlanks(raw)));
    } else {
      std::string_view number = trimBlanks(raw);
      std::size_t lead = 0;
      while (lead < number.size() && isNumberSpace(number[lead])) ++lead;
      std::size_t consumed = 0;
      double value = textToNumber(number, &consumed);
      // Nothing but what the number reader steps over may follow the number.
      for (std::size_t i = lead + consumed; i < number.size(); ++i) {
        if (!isNumberSpace(number[i])) return std::nullopt;
      }
      if (!fitsSingle(value)) return std::nullopt;  // BASIC's "Overflow"; ask again
      items.emplace_back(static_cast<float>(value));
    }

    const bool last = k + 1 == kinds.size();
    if (last) {
      if (pos < line.size()) return std::nullopt;  // more items than asked
    } else {
      if (pos >= line.size()) return std::nullopt;  // fewer items than asked
      ++pos;                                        // the comma
    }
  }
  return items;
}

bool ItemReader::atEnd() const { return pos_ >= data_.size(); }

std::optional<std::string> ItemReader::nextText() {
  if (atEnd()) return std::nullopt;
  const std::size_t size = data_.size();
  while (pos_ < size && isBlank(data_[pos_])) ++pos_;

  auto isLineEnd = [&](std::size_t at) {
    return data_[at] == '\n' || (data_[at] == '\r' && at + 1 < size && data_[at + 1] == '\n');
  };
  // Steps over the comma or line end that ends an item.
  auto takeSeparator = [&]() {
    if (pos_ >= size) return;
    if (data_[pos_] == '\r') ++pos_;
    ++pos_;
  };

  std::string item;
  if (pos_ < size && data_[pos_] == '"') {
    std::size_t at = pos_ + 1;
    while (at < size && data_[at] != '"' && !isLineEnd(at)) ++at;
    item = data_.substr(pos_ + 1, at - pos_ - 1);
    if (at < size && data_[at] == '"') ++at;
    // Whatever follows the closing quote up to the separator is dropped.
    while (at < size && data_[at] != ',' && !isLineEnd(at)) ++at;
    pos_ = at;
  } else {
    std::size_t at = pos_;
    while (at < size && data_[at] != ',' && !isLineEnd(at)) ++at;
    item = std::string(trimBlanks(std::string_view(data_).substr(pos_, at - pos_)));
    pos_ = at;
  }
  takeSeparator();
  return item;
}

std::optional<float> ItemReader::nextNumber() {
  std::optional<std::string> item = nextText();
  if (!item) return std::nullopt;
  return toSingleSaturated(textToNumber(*item));
}

std::optional<std::string> ItemReader::nextLine() {
  if (atEnd()) return std::nullopt;
  const std::size_t size = data_.size();
  std::size_t at = data_.find('\n', pos_);
  if (at == std::string::npos) at = size;
  std::size_t lineEnd = at;
  if (at < size && at > pos_ && data_[at - 1] == '\r') --lineEnd;
  std::string line = data_.substr(pos_, lineEnd - pos_);
  pos_ = at < size ? at + 1 : size;
  return line;
}

std::string writeForm(const std::vector<Item>& items) {
  std::string line;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) line += ',';
    if (const auto* text = std::get_if<std::string>(&items[i])) {
      line += '"';
      line += *text;
      line += '"';
    } else {
      std::string number = numberText(std::get<float>(items[i]));
      line += number[0] == ' ' ? number.substr(1) : number;
    }
  }
  return line;
}

}  // namespace vex::console
