#include "machine/clock.h"

#include <cstdio>
#include <cstring>

namespace vex::machine {

ClockTime Clock::now() const {
  if (fixed_) return *fixed_;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return ClockTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

double Clock::secondsSinceMidnight() const {
  ClockTime t = now();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second;
}

std::optional<ClockTime> parseClockTime(const char* text) {
  if (std::strlen(text) != 19) return std::nullopt;
  const char* shape = "dddd-dd-ddTdd:dd:dd";
  for (int i = 0; i < 19; ++i) {
    if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) {
      return std::nullopt;
    }
  }
  ClockTime t;
  std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
              &t.second);
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  if (t.month < 1 || t.month > 12 || t.day < 1) return std::nullopt;
  int maxDay = kDays[t.month - 1] - (t.month == 2 && !leap ? 1 : 0);
  if (t.day > maxDay || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

}  // namespace vex::machine
