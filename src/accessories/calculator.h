// The calculator: a four-function calculator with one memory in a small box, driven key by
// key. The state machine is apart from the screen so that it can be tested alone.
#pragma once

#include <string>
#include <string_view>

#include "core/shell.h"

namespace vex::accessories {

class Calculator {
 public:
  enum class Outcome { kStay, kLeave };

  // One key: of the main table or number entry, or, in the error state, c or C to leave it.
  Outcome pressKey(std::string_view key);

  bool inErrorState() const { return error_; }
  const std::string& displayText() const { return displayText_; }
  float memoryValue() const { return memoryValue_; }
  float firstOperand() const { return firstOperand_; }
  const std::string& pendingOperator() const { return pendingOperator_; }

  // The three cells of row 3 as they are printed: the memory mark at column 2, the display
  // from column 4 and the error mark at column 13.
  std::string memoryMark() const;
  std::string displayCell() const;
  std::string errorMark() const;

 private:
  void evaluate();
  void showResult(float value);
  void enterDigit(std::string_view key);

  std::string displayText_ = "0";
  float memoryValue_ = 0;
  std::string pendingOperator_;
  float firstOperand_ = 0;
  bool error_ = false;
};

// A result text as the 8-column display cell shows it: whole when it fits, else the same
// value with fewer significant digits (-1.234568E+07 shows as -1.2E+07).
std::string fitDisplayCell(const std::string& text);

// The VCALC screen; q or Q leaves it for the home screen.
core::Step runCalculator(core::Shell& shell);

}  // namespace vex::accessories
