// The text forms of the console: the number form, reading numbers from text, the INPUT form's
// items (typed lines and files), the WRITE form, case changes and BASIC rounding. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vex::console {

// A sign character (blank or "-"), then the value to 7 significant digits in the fixed or
// exponent form: .5, 1234.567, 1E+07, 3.333333E-04; zero gives " 0".
std::string numberText(float value);
// Leading blanks skipped, the longest number at the start (&H hex, &O octal); 0 when none.
// As BASIC's VAL, blanks, tabs and line feeds inside a decimal number are stepped over
// ("1 2" is 12). &H and &O numbers are 16-bit signed when they fit 16 bits (&HFFFF is -1).
double textToNumber(std::string_view text);
// Like textToNumber, but reports how many bytes of the text the number took (not counting
// the skipped leading blanks; 0 when there is no number), so that the INPUT form can tell
// "12" from "12abc".
double textToNumber(std::string_view text, std::size_t* consumed);

std::string toUpper(std::string_view text);  // only a..z change
std::string toLower(std::string_view text);  // only A..Z change

// Nearest whole number, a half going to the even neighbour (1.5 -> 2, 2.5 -> 2).
double roundHalfEven(double value);

enum class ItemKind { kText, kNumber };
using Item = std::variant<std::string, float>;

// The INPUT form of a typed line: split at commas (a text item that begins with a double
// quote runs to the closing quote and may hold commas; text items lose leading and trailing
// blanks; an empty number item is 0). nullopt means "Redo from start": a number item holding
// more than a number, or more or fewer items than asked.
std::optional<std::vector<Item>> parseInputLine(std::string_view line,
                                                const std::vector<ItemKind>& kinds);

// The INPUT form read from a file: items end at a comma or a line end (CR LF, or LF alone);
// quotes and blanks as for a typed line.
class ItemReader {
 public:
  explicit ItemReader(std::string data) : data_(std::move(data)) {}
  bool atEnd() const;  // nothing left but nothing
  // The next item as text; nullopt at the end of the data.
  std::optional<std::string> nextText();
  // The next item as a number (textToNumber of the item); nullopt at the end of the data.
  std::optional<float> nextNumber();
  // The next whole line without its line end; nullopt at the end of the data.
  std::optional<std::string> nextLine();

 private:
  std::string data_;
  std::size_t pos_ = 0;
};

// The WRITE form of one line, without its line end: numbers as numberText without the
// leading blank, texts in double quotes, separated by commas.
std::string writeForm(const std::vector<Item>& items);

}  // namespace vex::console
