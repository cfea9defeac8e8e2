#include "console/text_forms.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vex::console {
namespace {

using Items = std::vector<Item>;
using Kinds = std::vector<ItemKind>;
constexpr ItemKind T = ItemKind::kText;
constexpr ItemKind N = ItemKind::kNumber;

std::string show(const Item& item) {
  if (const auto* text = std::get_if<std::string>(&item)) return "\"" + *text + "\"";
  return "number " + numberText(std::get<float>(item));
}

std::string show(const std::optional<Items>& items) {
  if (!items) return "Redo";
  std::string out;
  for (const Item& item : *items) out += show(item) + "; ";
  return out;
}

// ---- the number form ----

struct NumberCase {
  float value;
  const char* text;
};

TEST(NumberText, Table) {
  const NumberCase cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {-1.0f, "-1"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {2.5f, " 2.5"},
      {-2.5f, "-2.5"},
      {10.0f / 4.0f, " 2.5"},
      {3.0f - 5.0f, "-2"},
      {1.0f / 3.0f, " .3333333"},
      {-1.0f / 3.0f, "-.3333333"},
      {2.0f / 3.0f, " .6666667"},
      {1.0f / 3000.0f, " 3.333333E-04"},
      {0.1f, " .1"},
      {0.01f, " .01"},
      {0.0001f, " .0001"},
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {1e-8f, " 1E-08"},
      {1.2345e-7f, " 1.2345E-07"},
      {100.0f, " 100"},
      {1234.567f, " 1234.567"},
      {12.3456789f, " 12.34568"},
      {1000000.0f, " 1000000"},
      {9999999.0f, " 9999999"},
      {10000000.0f, " 1E+07"},
      {9999999.0f * 2.0f, " 2E+07"},
      {12345670.0f, " 1.234567E+07"},
      {-12345678.0f, "-1.234568E+07"},
      {123456789.0f, " 1.234568E+08"},
      {1e38f, " 1E+38"},
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_MAX, "-3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      // Exactly halfway at the eighth digit: the carry goes up, not to the even digit.
      {1234567.5f, " 1234568"},
      {1234568.5f, " 1234569"},
      // A carry through every digit moves the point.
      {9999999.5f, " 1E+07"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(numberText(c.value), c.text) << "value " << static_cast<double>(c.value);
  }
}

TEST(NumberText, InfinityAndNanGiveATextWithASignSlot) {
  EXPECT_EQ(numberText(std::numeric_limits<float>::infinity()), " INF");
  EXPECT_EQ(numberText(-std::numeric_limits<float>::infinity()), "-INF");
  EXPECT_EQ(numberText(std::numeric_limits<float>::quiet_NaN()), " NAN");
}

// Over floats of every size: the text has at most 7 digits, lies within half a unit of the
// seventh digit of the value, and reading it back and writing it again gives the same text.
TEST(NumberText, SevenDigitsAndStableRoundTrip) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<std::uint32_t> bits;
  int checked = 0;
  while (checked < 20000) {
    std::uint32_t raw = bits(rng);
    float value;
    static_assert(sizeof value == sizeof raw);
    std::memcpy(&value, &raw, sizeof value);
    if (!std::isfinite(value) || value == 0) continue;
    ++checked;
    std::string text = numberText(value);
    ASSERT_TRUE(text[0] == ' ' || text[0] == '-') << text;
    ASSERT_EQ(text[0] == '-', value < 0) << text;

    int digits = 0;
    for (char c : text.substr(0, text.find('E'))) digits += c >= '0' && c <= '9';
    ASSERT_LE(digits, 7) << text;

    std::size_t consumed = 0;
    double back = textToNumber(text, &consumed);
    ASSERT_EQ(consumed + (text[0] == ' ' ? 1 : 0), text.size()) << text;
    const double exact = static_cast<double>(value);
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(exact))) - 6);
    ASSERT_LE(std::fabs(back - exact), 0.5 * unit * (1 + 1e-9)) << text << " for " << exact;

    ASSERT_EQ(numberText(static_cast<float>(back)), text) << "value " << exact;
  }
}

// ---- reading numbers ----

struct ToNumberCase {
  const char* text;
  double value;
  std::size_t consumed;
};

TEST(TextToNumber, Table) {
  const ToNumberCase cases[] = {
      {"", 0, 0},
      {"abc", 0, 0},
      {"   ", 0, 0},
      {"12", 12, 2},
      {"  12abc", 12, 2},
      {"-3", -3, 2},
      {"+7", 7, 2},
      {".5", 0.5, 2},
      {"-.5", -0.5, 3},
      {"5.", 5, 2},
      {"1.2.3", 1.2, 3},
      {"1E3", 1000, 3},
      {"1e3", 1000, 3},
      {"2.5E-3", 0.0025, 6},
      {"1D2", 100, 3},
      {"1E+2x", 100, 4},
      {"1E", 1, 1},  // an exponent mark without digits is not part of the number
      {"1E+", 1, 1},
      {"-", 0, 0},
      {".", 0, 0},
      {"-.", 0, 0},
      {"E5", 0, 0},
      // As BASIC's VAL: blanks, tabs and line feeds inside a number are stepped over.
      {"1 2", 12, 3},
      {"12  3.4  5.6", 123.45, 10},
      {"- 3", -3, 3},
      {"12 ", 12, 2},
      {"12 abc", 12, 2},
      {"\t42", 42, 2},
      // Hexadecimal and octal, 16-bit signed where they fit.
      {"&H1F", 31, 4},
      {"&h1f", 31, 4},
      {"&O17", 15, 4},
      {"&o17", 15, 4},
      {"&17", 15, 3},
      {"&HFFFF", -1, 6},
      {"&H8000", -32768, 6},
      {"&H7FFF", 32767, 6},
      {"&O177777", -1, 8},
      {"&H10000", 65536, 7},
      {"&HFFFFFFFF", -1, 10},
      {"&H1Fg", 31, 4},
      {"&O18", 1, 3},
      {"&H", 0, 0},
      {"&", 0, 0},
      {"&8", 0, 0},
      {"  &H10", 16, 4},
  };
  for (const ToNumberCase& c : cases) {
    std::size_t consumed = 99;
    EXPECT_DOUBLE_EQ(textToNumber(c.text, &consumed), c.value) << "text \"" << c.text << "\"";
    EXPECT_EQ(consumed, c.consumed) << "text \"" << c.text << "\"";
    EXPECT_DOUBLE_EQ(textToNumber(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

TEST(TextToNumber, OutOfRangeAndVeryLongTexts) {
  EXPECT_EQ(textToNumber("1E999"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(textToNumber("-1E999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(textToNumber("1E-999"), 0);
  EXPECT_EQ(textToNumber("0E999999999999999999"), 0);
  EXPECT_DOUBLE_EQ(textToNumber(std::string(500, '0') + "7"), 7);
  EXPECT_DOUBLE_EQ(textToNumber("&H" + std::string(40, 'F')), -1);
}

// ---- the INPUT form of a typed line ----

struct InputCase {
  const char* line;
  Kinds kinds;
  std::optional<Items> expected;
};

TEST(ParseInputLine, Table) {
  const std::optional<Items> redo;
  const InputCase cases[] = {
      {"", {T}, Items{std::string()}},
      {"", {N}, Items{0.0f}},
      {"   ", {N}, Items{0.0f}},
      {"  hello  ", {T}, Items{std::string("hello")}},
      {"two  words", {T}, Items{std::string("two  words")}},
      {"\"Hello, world\"", {T}, Items{std::string("Hello, world")}},
      {"  \"  padded  \"  ", {T}, Items{std::string("  padded  ")}},
      {"\"\"", {T}, Items{std::string()}},
      {"\"unclosed, text", {T}, Items{std::string("unclosed, text")}},
      {"He said \"hi\"", {T}, Items{std::string("He said \"hi\"")}},
      {"\"abc\"x", {T}, redo},
      {"\"abc\" x", {T}, redo},
      {"\"abc\" , 5", {T, N}, Items{std::string("abc"), 5.0f}},
      {"\"5,2\"", {T}, Items{std::string("5,2")}},
      {"5,2", {N, N}, Items{5.0f, 2.0f}},
      {"5.25", {N, N}, redo},
      {"5,2", {T}, redo},
      {"5,2", {N}, redo},
      {"a", {T, T}, redo},
      {",", {T, T}, Items{std::string(), std::string()}},
      {"a,,c", {T, T, T}, Items{std::string("a"), std::string(), std::string("c")}},
      {"1,", {N, N}, Items{1.0f, 0.0f}},
      {"12", {N}, Items{12.0f}},
      {" 12 ", {N}, Items{12.0f}},
      {"12abc", {N}, redo},
      {"abc", {N}, redo},
      {"-3", {N}, Items{-3.0f}},
      {"1 2", {N}, Items{12.0f}},
      {"12.3456789", {N}, Items{12.3456789f}},
      {"&H1F", {N}, Items{31.0f}},
      {"\"5\"", {N}, redo},
      {"1E", {N}, redo},
      {"1E99", {N}, redo},
      {"-1E99", {N}, redo},
      {"3.4E38", {N}, Items{3.4e38f}},
      {"60, Hello ,10", {N, T, N}, Items{60.0f, std::string("Hello"), 10.0f}},
  };
  for (const InputCase& c : cases) {
    std::optional<Items> got = parseInputLine(c.line, c.kinds);
    EXPECT_EQ(show(got), show(c.expected)) << "line \"" << c.line << "\"";
  }
}

// ---- the INPUT form from a file, and the WRITE form ----

// The settings file of a worked example, with its CR LF line ends.
const char kSetupDat[] =
    "1\r\n"
    "0\r\n"
    "60,\"Hello, world\",10,99\r\n"
    "1\r\n"
    "1\r\n"
    "0\r\n"
    "\"Name\",\"N\",\"G\",\"\"\r\n"
    "\"/P\"\r\n"
    "\"/W\",\"\"\r\n"
    "2\r\n"
    "\"A\"\r\n"
    "\"3,5\"\r\n"
    "1440\r\n"
    "\"B\"\r\n"
    "\"5,2\"\r\n"
    "1200\r\n";

// The items of that file, one entry per line.
std::vector<Items> setupLines() {
  using S = std::string;
  return {
      {1.0f},
      {0.0f},
      {60.0f, S("Hello, world"), 10.0f, 99.0f},
      {1.0f},
      {1.0f},
      {0.0f},
      {S("Name"), S("N"), S("G"), S("")},
      {S("/P")},
      {S("/W"), S("")},
      {2.0f},
      {S("A")},
      {S("3,5")},
      {1440.0f},
      {S("B")},
      {S("5,2")},
      {1200.0f},
  };
}

std::vector<Items> readSetup(ItemReader& reader) {
  std::vector<Items> lines = setupLines();
  for (Items& line : lines) {
    for (Item& item : line) {
      if (std::holds_alternative<float>(item)) {
        std::optional<float> number = reader.nextNumber();
        EXPECT_TRUE(number.has_value());
        item = number.value_or(-12345.0f);
      } else {
        std::optional<std::string> text = reader.nextText();
        EXPECT_TRUE(text.has_value());
        item = text.value_or("<end>");
      }
    }
  }
  return lines;
}

std::string writeSetup(const std::vector<Items>& lines) {
  std::string file;
  for (const Items& line : lines) file += writeForm(line) + "\r\n";
  return file;
}

TEST(ItemReader, ReadsTheSettingsExample) {
  ItemReader reader{std::string(kSetupDat)};
  std::vector<Items> got = readSetup(reader);
  std::vector<Items> want = setupLines();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i].size(), want[i].size());
    for (std::size_t j = 0; j < want[i].size(); ++j) {
      EXPECT_EQ(show(got[i][j]), show(want[i][j])) << "line " << i + 1 << " item " << j + 1;
    }
  }
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.nextText(), std::nullopt);
  EXPECT_EQ(reader.nextNumber(), std::nullopt);
  EXPECT_EQ(reader.nextLine(), std::nullopt);
}

TEST(WriteForm, SettingsExampleRoundTripsByteForByte) {
  EXPECT_EQ(writeSetup(setupLines()), kSetupDat);

  ItemReader reader{std::string(kSetupDat)};
  EXPECT_EQ(writeSetup(readSetup(reader)), kSetupDat);
}

TEST(WriteForm, NumbersAndTexts) {
  EXPECT_EQ(writeForm({}), "");
  EXPECT_EQ(writeForm({0.0f}), "0");
  EXPECT_EQ(writeForm({-2.5f, 0.5f, std::string("a b"), std::string()}), "-2.5,.5,\"a b\",\"\"");
  EXPECT_EQ(writeForm({10000000.0f, 1.0f / 3000.0f}), "1E+07,3.333333E-04");
}

TEST(ItemReader, SevenDigitsSurviveASaveAndLoad) {
  std::optional<Items> typed = parseInputLine("12.3456789", {N});
  ASSERT_TRUE(typed.has_value());
  std::string saved = writeForm(*typed) + "\r\n";
  EXPECT_EQ(saved, "12.34568\r\n");
  ItemReader reader(saved);
  EXPECT_EQ(numberText(reader.nextNumber().value()), " 12.34568");
}

struct ReaderCase {
  const char* data;
  std::vector<std::string> texts;  // nextText until the end
};

TEST(ItemReader, TextItems) {
  const ReaderCase cases[] = {
      {"", {}},
      {"abc", {"abc"}},
      {"  abc  \r\n", {"abc"}},
      {"a,b\nc\r\nd", {"a", "b", "c", "d"}},
      {"\"a,b\"  junk,c\r\n", {"a,b", "c"}},
      {"\"a,b\"\r\n\"\"\r\n", {"a,b", ""}},
      {"\"  keep  \"", {"  keep  "}},
      {"\"open, quote\r\nnext\r\n", {"open, quote", "next"}},
      {"PATH=C:\\DOS;C:\\BIN\r\n", {"PATH=C:\\DOS;C:\\BIN"}},
      {"PATH=C:\\A,B\r\n", {"PATH=C:\\A", "B"}},
      {"\r\n\r\n", {"", ""}},
      {"1,\r\n", {"1", ""}},
      {"a,", {"a"}},
  };
  for (const ReaderCase& c : cases) {
    ItemReader reader{std::string(c.data)};
    std::vector<std::string> got;
    while (std::optional<std::string> item = reader.nextText()) {
      got.push_back(*item);
      if (got.size() > 20) break;
    }
    EXPECT_EQ(got, c.texts) << "data \"" << c.data << "\"";
    EXPECT_TRUE(reader.atEnd());
  }
}

TEST(ItemReader, NumberItems) {
  ItemReader reader{std::string(" 5 ,-2.5,\"7\", 12abc,,&H10\r\n1E99\n")};
  EXPECT_EQ(reader.nextNumber(), 5.0f);
  EXPECT_EQ(reader.nextNumber(), -2.5f);
  EXPECT_EQ(reader.nextNumber(), 7.0f);
  EXPECT_EQ(reader.nextNumber(), 12.0f);
  EXPECT_EQ(reader.nextNumber(), 0.0f);
  EXPECT_EQ(reader.nextNumber(), 16.0f);
  EXPECT_EQ(reader.nextNumber(), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.nextNumber(), std::nullopt);
}

TEST(ItemReader, Lines) {
  ItemReader reader{std::string("first, line\r\n\r\nthird\nlast\rpart")};
  EXPECT_EQ(reader.nextLine(), "first, line");
  EXPECT_EQ(reader.nextLine(), "");
  EXPECT_EQ(reader.nextLine(), "third");
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.nextLine(), "last\rpart");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.nextLine(), std::nullopt);

  ItemReader mixed{std::string("1,rest of it\r\nnext\r\n")};
  EXPECT_EQ(mixed.nextNumber(), 1.0f);
  EXPECT_EQ(mixed.nextLine(), "rest of it");
  EXPECT_EQ(mixed.nextText(), "next");
  EXPECT_TRUE(mixed.atEnd());
}

// Arbitrary bytes: every read either makes progress or reports the end.
TEST(ItemReader, ArbitraryBytesAlwaysEnd) {
  std::mt19937 rng(99);
  const char alphabet[] = {'"', ',', '\r', '\n', ' ',  'a',    '1',   '.',
                           'E', '-', '&',  'H',  '\0', '\x1a', '\xff'};
  for (int round = 0; round < 2000; ++round) {
    std::string data;
    const int size = static_cast<int>(rng() % 40);
    for (int i = 0; i < size; ++i) {
      data.push_back(rng() % 4 == 0 ? static_cast<char>(rng() % 256)
                                    : alphabet[rng() % sizeof alphabet]);
    }
    ItemReader reader(data);
    int reads = 0;
    for (;;) {
      const bool wasAtEnd = reader.atEnd();
      bool got = false;
      switch (rng() % 3) {
        case 0:
          got = reader.nextText().has_value();
          break;
        case 1:
          got = reader.nextNumber().has_value();
          break;
        default:
          got = reader.nextLine().has_value();
          break;
      }
      ASSERT_EQ(got, !wasAtEnd);
      if (!got) break;
      ASSERT_LE(++reads, size + 1) << "no progress";
    }
    (void)parseInputLine(data, {T, N, T});
    (void)parseInputLine(data, {N});
    (void)textToNumber(data);
  }
}

// ---- case changes and rounding ----

TEST(CaseChange, OnlyAsciiLetters) {
  const std::string mixed = "aZ@[`{09 \x82\xe9\x80\x9a";
  EXPECT_EQ(toUpper(mixed), "AZ@[`{09 \x82\xe9\x80\x9a");
  EXPECT_EQ(toLower(mixed), "az@[`{09 \x82\xe9\x80\x9a");
  EXPECT_EQ(toUpper("copy a: b:"), "COPY A: B:");
  EXPECT_EQ(toLower("YES"), "yes");
  EXPECT_EQ(toUpper(""), "");
}

TEST(RoundHalfEven, Table) {
  const std::pair<double, double> cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {2.4, 2},
      {2.6, 3},
      {-2.6, -3},
      {0, 0},
      {7, 7},
      {98.5, 98},
      {99.5, 100},
      {0.49999999999999994, 0},
      {1e300, 1e300},
      {4503599627370497.0, 4503599627370497.0},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(roundHalfEven(value), expected) << "value " << value;
  }
  EXPECT_TRUE(std::isnan(roundHalfEven(std::nan(""))));
  EXPECT_EQ(roundHalfEven(std::numeric_limits<double>::infinity()),
            std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace vex::console
