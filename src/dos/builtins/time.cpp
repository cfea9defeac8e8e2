// TIME: shows the time and asks for a new one, or sets the one given. The new time moves the
// session's clock (an offset on what the host says); the host's clock is never touched.
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "dos/builtins/extra_commands.h"
#include "dos/session.h"
#include "machine/clock.h"

namespace vex::dos::builtins {

namespace {

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// hh[:mm[:ss[.xx]]] in 24 hours, or with a or p (am, pm) after it in 12; "." may stand for
// ":". Hundredths are taken and dropped.
std::optional<machine::ClockTime> parseTime(std::string_view text, machine::ClockTime now) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view t = lower;
  int half = 0;  // 1 am, 2 pm
  for (std::string_view suffix : {"am", "pm", "a", "p"}) {
    if (t.size() > suffix.size() && t.ends_with(suffix)) {
      half = suffix[0] == 'a' ? 1 : 2;
      t.remove_suffix(suffix.size());
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      break;
    }
  }
  int parts[4] = {0, 0, 0, 0};
  int count = 0;
  std::size_t i = 0;
  while (i < t.size()) {
    if (count == 4) return std::nullopt;
    int value = 0;
    std::size_t digits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && digits < 3) {
      value = value * 10 + (t[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0 || digits > 2) return std::nullopt;
    parts[count++] = value;
    if (i == t.size()) break;
    if (t[i] != ':' && t[i] != '.' && !(count == 3 && t[i] == ',')) return std::nullopt;
    ++i;
    if (i == t.size()) return std::nullopt;
  }
  if (count == 0) return std::nullopt;
  int hour = parts[0];
  if (half != 0) {
    if (hour < 1 || hour > 12) return std::nullopt;
    hour = hour % 12 + (half == 2 ? 12 : 0);
  }
  if (hour > 23 || parts[1] > 59 || parts[2] > 59 || parts[3] > 99) return std::nullopt;
  now.hour = hour;
  now.minute = parts[1];
  now.second = parts[2];
  return now;
}

void setTime(DosSession& session, const machine::ClockTime& wanted) {
  const machine::ClockTime now = session.clock.now();
  session.clock.setOffset(session.clock.offset() + machine::secondsBetween(now, wanted));
}

}  // namespace

int cmdTime(DosSession& session, const CommandArgs& args) {
  const std::string given = trimmed(args.raw);
  if (!given.empty()) {
    if (const auto wanted = parseTime(given, session.clock.now())) {
      setTime(session, *wanted);
      return 0;
    }
    session.out("Invalid time\r\n");
  } else {
    const machine::ClockTime t = session.clock.now();
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char line[64];
    std::snprintf(line, sizeof line, "Current time is %2d:%02d:%02d.00%c\r\n", hour12, t.minute,
                  t.second, t.hour < 12 ? 'a' : 'p');
    session.out(line);
  }
  for (;;) {
    session.out("Enter new time: ");
    const std::optional<std::string> answer = session.readLine();
    if (!session.inputIsConsole()) session.out((answer ? *answer : std::string()) + "\r\n");
    // Enter alone, or the end of the input, keeps the time.
    if (!answer || trimmed(*answer).empty()) return 0;
    if (const auto wanted = parseTime(trimmed(*answer), session.clock.now())) {
      setTime(session, *wanted);
      return 0;
    }
    session.out("Invalid time\r\n");
  }
}

}  // namespace vex::dos::builtins
