// DATE: shows the date and asks for a new one, or sets the one given. The new date moves the
// session's clock (an offset on what the host says); the host's clock is never touched.
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "dos/builtins/extra_commands.h"
#include "dos/session.h"
#include "machine/clock.h"

namespace vex::dos::builtins {

namespace {

// Numbers split at the separators DOS takes; nullopt when anything else stands between them.
std::optional<std::vector<int>> numbersOf(std::string_view text, std::string_view separators) {
  std::vector<int> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    int value = 0;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 5) {
      value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0) return std::nullopt;
    numbers.push_back(value);
    if (i == text.size()) break;
    if (separators.find(text[i]) == std::string_view::npos) return std::nullopt;
    ++i;
    if (i == text.size()) return std::nullopt;
  }
  return numbers;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// mm-dd-yy or mm-dd-yyyy with -, / or . between; years 1980 to 2099.
std::optional<machine::ClockTime> parseDate(std::string_view text, machine::ClockTime now) {
  const auto numbers = numbersOf(text, "-/.");
  if (!numbers || numbers->size() != 3) return std::nullopt;
  int month = (*numbers)[0];
  int day = (*numbers)[1];
  int year = (*numbers)[2];
  if (year < 100) year += year >= 80 ? 1900 : 2000;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return std::nullopt;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leapYear(year))) return std::nullopt;
  now.year = year;
  now.month = month;
  now.day = day;
  return now;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

void setDate(DosSession& session, const machine::ClockTime& wanted) {
  const machine::ClockTime now = session.clock.now();
  session.clock.setOffset(session.clock.offset() + machine::secondsBetween(now, wanted));
}

}  // namespace

int cmdDate(DosSession& session, const CommandArgs& args) {
  std::string given = trimmed(args.raw);
  if (!given.empty()) {
    if (const auto wanted = parseDate(given, session.clock.now())) {
      setDate(session, *wanted);
      return 0;
    }
    session.out("Invalid date\r\n");
  } else {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const machine::ClockTime t = session.clock.now();
    char line[64];
    std::snprintf(line, sizeof line, "Current date is %s %02d-%02d-%04d\r\n",
                  kDays[machine::dayOfWeek(t)], t.month, t.day, t.year);
    session.out(line);
  }
  for (;;) {
    session.out("Enter new date (mm-dd-yy): ");
    const std::optional<std::string> answer = session.readLine();
    if (!session.inputIsConsole()) session.out((answer ? *answer : std::string()) + "\r\n");
    // Enter alone, or the end of the input, keeps the date.
    if (!answer || trimmed(*answer).empty()) return 0;
    if (const auto wanted = parseDate(trimmed(*answer), session.clock.now())) {
      setDate(session, *wanted);
      return 0;
    }
    session.out("Invalid date\r\n");
  }
}

}  // namespace vex::dos::builtins
