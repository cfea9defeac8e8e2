#include "accessories/calculator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/home_screen.h"

namespace vex::accessories {

using console::End;
using console::numberText;
using console::textToNumber;

namespace {

constexpr std::size_t kCellWidth = 8;
constexpr std::size_t kMaxTyped = 7;
constexpr double kLargestShown = 9999999;

// numberText without the blank that a value of zero or more carries.
std::string resultText(float value) {
  std::string text = numberText(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

float roundToDigits(double value, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, value);
  return static_cast<float>(std::strtod(buf, nullptr));
}

}  // namespace

std::string fitDisplayCell(const std::string& text) {
  if (text.size() <= kCellWidth) return text;
  const double value = textToNumber(text);
  for (int digits = 6; digits >= 1; --digits) {
    std::string shorter = resultText(roundToDigits(value, digits));
    if (shorter.size() <= kCellWidth) return shorter;
  }
  return text.substr(0, kCellWidth);
}

std::string Calculator::memoryMark() const { return memoryValue_ != 0 ? "M" : " "; }

std::string Calculator::errorMark() const { return error_ ? "E" : " "; }

std::string Calculator::displayCell() const {
  if (error_) return "ERROR  ";
  // Seven characters: column 11 keeps what an earlier, longer display left there.
  if (displayText_ == "0") return "0      ";
  std::string cell = fitDisplayCell(displayText_);
  cell.resize(kCellWidth, ' ');
  return cell;
}

Calculator::Outcome Calculator::pressKey(std::string_view key) {
  if (error_) {
    // Only c or C leaves the error state, and they clear the display alone.
    if (key == "c" || key == "C") {
      displayText_ = "0";
      error_ = false;
    }
    return Outcome::kStay;
  }
  if (key == "+" || key == "-" || key == "*" || key == "/") {
    pendingOperator_ = std::string(key);
    firstOperand_ = static_cast<float>(textToNumber(displayText_));
    displayText_ = "0";
  } else if (key == std::string(1, machine::keys::kEnter)) {
    evaluate();
  } else if (key == "c") {
    displayText_ = "0";
  } else if (key == "C") {
    displayText_ = "0";
    firstOperand_ = 0;
  } else if (key == "m") {
    memoryValue_ = memoryValue_ + static_cast<float>(textToNumber(displayText_));
  } else if (key == "M") {
    memoryValue_ = memoryValue_ - static_cast<float>(textToNumber(displayText_));
  } else if (key == "r" || key == "R") {
    showResult(memoryValue_);
  } else if (key == "q" || key == "Q") {
    return Outcome::kLeave;
  } else {
    enterDigit(key);
  }
  if (textToNumber(displayText_) > kLargestShown) error_ = true;
  return Outcome::kStay;
}

void Calculator::evaluate() {
  const float shown = static_cast<float>(textToNumber(displayText_));
  if (pendingOperator_ == "/") {
    // No quotient to show: the calculator's own error state, not the program's error stop.
    if (shown == 0) {
      error_ = true;
      return;
    }
    showResult(firstOperand_ / shown);
  } else if (pendingOperator_ == "*") {
    showResult(firstOperand_ * shown);
  } else if (pendingOperator_ == "+") {
    showResult(firstOperand_ + shown);
  } else if (pendingOperator_ == "-") {
    showResult(firstOperand_ - shown);
  } else {
    showResult(shown);
  }
}

void Calculator::showResult(float value) {
  // A result too large for a single-precision real has no text to show.
  if (!std::isfinite(value)) {
    error_ = true;
    return;
  }
  displayText_ = resultText(value);
}

void Calculator::enterDigit(std::string_view key) {
  float d = static_cast<float>(textToNumber(key));
  if (d == 0 && key != "0") d = 999;
  if (key == ".") d = 0;
  if (d == 999) return;
  if (displayText_ == "0") displayText_.clear();
  if (displayText_.size() < kMaxTyped) {
    displayText_ += key == "." ? '.' : numberText(d).back();
  }
}

namespace {

void drawBox(console::Console& con) {
  const std::string line(kCellWidth, '\xC4');
  con.clearScreen();
  con.printText("VEX CALCULATOR");
  con.printText("\xDA\xC4\xC2" + line + "\xC2\xC4\xBF");
  con.printText("\xB3 \xB3" + std::string(kCellWidth, ' ') + "\xB3 \xB3");
  con.printText("\xC0\xC4\xC1" + line + "\xC1\xC4\xD9");
}

void drawCells(console::Console& con, const Calculator& calc) {
  if (calc.inErrorState()) {
    // The memory mark stays as it was drawn before the error.
    con.locate(3, 13);
    con.printText(calc.errorMark());
    con.locate(3, 4);
    con.printText(calc.displayCell());
    return;
  }
  con.locate(3, 2);
  con.printText(calc.memoryMark());
  con.locate(3, 13);
  con.printText(calc.errorMark());
  con.locate(3, 4);
  con.printText(calc.displayCell());
}

}  // namespace

core::Step runCalculator(core::Shell& shell) {
  console::Console& con = shell.con;
  drawBox(con);
  Calculator calc;
  for (;;) {
    // Redrawing is idempotent, so once per key shows what a redraw per poll would.
    drawCells(con, calc);
    const std::string key = con.waitKey();
    if (key.empty()) continue;
    if (calc.pressKey(key) == Calculator::Outcome::kLeave) break;
  }
  return core::Step{&core::showHomeScreen};
}

}  // namespace vex::accessories
