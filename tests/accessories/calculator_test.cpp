#include "accessories/calculator.h"

#include <gtest/gtest.h>

#include "machine/key_script.h"
#include "support/shell_fixture.h"

namespace vex::accessories {
namespace {

using vex::testing::ScratchFolder;
using vex::testing::ShellRun;

// Row 3 of the box: the memory mark, the 8-column display and the error mark in their cells.
std::string boxRow(const std::string& mark, const std::string& cell, const std::string& error) {
  return "\xB3" + mark + "\xB3" + cell + "\xB3" + error + "\xB3";
}

std::vector<std::string> keysOf(const std::string& script) {
  std::vector<std::string> keys;
  for (const auto& event : machine::parseKeyScript(script).events) {
    if (const auto* key = std::get_if<machine::ScriptKey>(&event)) keys.push_back(key->key);
  }
  return keys;
}

struct CalcCase {
  const char* keys;
  const char* display;  // the display text held, in full
  std::string row3;     // what row 3 shows after the keys
};

TEST(Calculator, KeySequences) {
  const CalcCase cases[] = {
      // Enter applies the pending operator and first operand again.
      {"2+3{Enter}", "5", boxRow(" ", "5       ", " ")},
      {"2+3{Enter}{Enter}", "7", boxRow(" ", "7       ", " ")},
      {"2+3{Enter}{Enter}{Enter}", "9", boxRow(" ", "9       ", " ")},
      // An operator key takes the display as the first operand; it does not evaluate.
      {"2+3+4{Enter}", "7", boxRow(" ", "7       ", " ")},
      {"5+*3{Enter}", "0", boxRow(" ", "0       ", " ")},
      {"3-5{Enter}", "-2", boxRow(" ", "-2      ", " ")},
      {"1/3{Enter}", ".3333333", boxRow(" ", ".3333333", " ")},
      {"10/4{Enter}", "2.5", boxRow(" ", "2.5     ", " ")},
      {"7{Enter}", "7", boxRow(" ", "7       ", " ")},
      {"1..2{Enter}", "1", boxRow(" ", "1       ", " ")},
      // A result is not emptied by the next digit; 7 characters take no more.
      {"2+3{Enter}1", "51", boxRow(" ", "51      ", " ")},
      {"1/3{Enter}5", ".3333333", boxRow(" ", ".3333333", " ")},
      {"1234567+1{Enter}9", "1234568", boxRow(" ", "1234568 ", " ")},
      // Number entry.
      {".5", ".5", boxRow(" ", ".5      ", " ")},
      {"1..2", "1..2", boxRow(" ", "1..2    ", " ")},
      {"0", "0", boxRow(" ", "0       ", " ")},
      {"00", "0", boxRow(" ", "0       ", " ")},
      {"12345678", "1234567", boxRow(" ", "1234567 ", " ")},
      {"5{Esc}{Left}{F1} xa{Backspace}{Tab}", "5", boxRow(" ", "5       ", " ")},
      // c clears the display only, C the first operand too.
      {"5+c3{Enter}", "8", boxRow(" ", "8       ", " ")},
      {"5+C3{Enter}", "3", boxRow(" ", "3       ", " ")},
      // "0" is drawn as 7 characters: column 11 keeps the last 3.
      {"1/3{Enter}c", "0", boxRow(" ", "0      3", " ")},
      {"1/3{Enter}C", "0", boxRow(" ", "0      3", " ")},
      // Memory and its mark.
      {"5m", "5", boxRow("M", "5       ", " ")},
      {"5mM", "5", boxRow(" ", "5       ", " ")},
      {"5mcr", "5", boxRow("M", "5       ", " ")},
      {"5mC2MR", "3", boxRow("M", "3       ", " ")},
      {"r", "0", boxRow(" ", "0       ", " ")},
      // The error state: only c or C leaves it, and C leaves the first operand alone.
      {"9999999*2{Enter}", "2E+07", boxRow(" ", "ERROR   ", "E")},
      {"9999999*2{Enter}q5{Esc}{Enter}", "2E+07", boxRow(" ", "ERROR   ", "E")},
      {"9999999*2{Enter}c", "0", boxRow(" ", "0       ", " ")},
      {"9999999*2{Enter}C1{Enter}", "9999999", boxRow(" ", "9999999 ", " ")},
      {"5mc9999999*2{Enter}c", "0", boxRow("M", "0       ", " ")},
      {"9999999m9999999mr", "2E+07", boxRow("M", "ERROR   ", "E")},
      // Division by zero has no quotient: the error state.
      {"5/0{Enter}", "0", boxRow(" ", "ERROR   ", "E")},
      {"5/0{Enter}c", "0", boxRow(" ", "0       ", " ")},
      // Beyond single precision: the error state, not a text for infinity.
      {"0-9999999{Enter}*9999999{Enter}*9999999{Enter}*9999999{Enter}*9999999{Enter}"
       "*9999999{Enter}",
       "9999999", boxRow(" ", "ERROR   ", "E")},
      // Results longer than the cell show fewer digits; the display keeps the value whole.
      {"1/3000{Enter}", "3.333333E-04", boxRow(" ", ".0003333", " ")},
      {"1/3000{Enter}*3000{Enter}", ".9999999", boxRow(" ", ".9999999", " ")},
      {"1/3{Enter}Mr", "-.3333333", boxRow("M", "-.333333", " ")},
      {"0-10{Enter}*1234568{Enter}", "-1.234568E+07", boxRow(" ", "-1.2E+07", " ")},
      {"0-10{Enter}*1234568{Enter}c", "0", boxRow(" ", "0      7", " ")},
  };
  for (const CalcCase& tc : cases) {
    SCOPED_TRACE(tc.keys);
    Calculator calc;
    for (const std::string& key : keysOf(tc.keys)) {
      EXPECT_EQ(calc.pressKey(key), Calculator::Outcome::kStay);
    }
    EXPECT_EQ(calc.displayText(), tc.display);

    ScratchFolder c;
    ShellRun run(c, tc.keys);
    core::Shell shell(run.console());
    EXPECT_EQ(run.runFrom(shell, core::Step{&runCalculator}), 3);
    EXPECT_EQ(run.row(3).substr(0, 14), tc.row3);
    EXPECT_EQ(run.row(3).substr(14), std::string(66, ' '));
  }
}

TEST(Calculator, FitDisplayCell) {
  const std::pair<const char*, const char*> cases[] = {
      {".3333333", ".3333333"},      {"-1234567", "-1234567"},     {"3.333333E-04", ".0003333"},
      {"-3.333333E-04", "-.000333"}, {"3.333333E-09", "3.33E-09"}, {"-3.333333E-09", "-3.3E-09"},
      {"-.3333333", "-.333333"},     {"-123.4567", "-123.457"},    {"-.0012346", "-.001235"},
      {"-1.234568E+07", "-1.2E+07"}, {"9.999999E-04", ".001"},     {"-9.999999E+13", "-1E+14"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(fitDisplayCell(text), shown) << text;
  }
}

TEST(Calculator, TheBox) {
  ScratchFolder c;
  ShellRun run(c);
  core::Shell shell(run.console());
  EXPECT_EQ(run.runFrom(shell, core::Step{&runCalculator}), 3);
  EXPECT_EQ(run.rowText(1), "VEX CALCULATOR");
  EXPECT_EQ(run.rowText(2), "\xDA\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xBF");
  EXPECT_EQ(run.rowText(3), boxRow(" ", "0       ", " "));
  EXPECT_EQ(run.rowText(4), "\xC0\xC4\xC1\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xD9");
  for (int r = 5; r <= 25; ++r) EXPECT_EQ(run.rowText(r), "") << r;
}

TEST(Calculator, OnlyQLeavesAndTheHomeScreenStartsEmpty) {
  ScratchFolder c;
  vex::testing::writeDefaultSettings(c);
  for (const char* script : {"vcalc{Enter}12{Esc}{Snap}q", "vcalc{Enter}12{Esc}{Snap}Q",
                             "vcalc{Enter}5/0{Enter}q{Snap}cq"}) {
    SCOPED_TRACE(script);
    ShellRun run(c, script);
    EXPECT_EQ(run.runShell(), 3);
    ASSERT_EQ(run.snaps().size(), 1u);
    EXPECT_EQ(run.snaps()[0].substr(0, 15), "VEX CALCULATOR\n");
    EXPECT_EQ(run.rowText(13), "VEX>_");
    EXPECT_EQ(run.rowText(14), "");
  }
}

}  // namespace
}  // namespace vex::accessories
