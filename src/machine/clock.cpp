#include "machine/clock.h"

#include <cstdio>
#include <cstring>

namespace vex::machine {

namespace {

// The fields as seconds of a day count from 1970 (days from the civil calendar).
std::int64_t serial(const ClockTime& t) {
  const std::int64_t y = t.year - (t.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (t.month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

ClockTime fromSerial(std::int64_t s) {
  std::int64_t days = s >= 0 ? s / 86400 : (s - 86399) / 86400;
  const std::int64_t rest = s - days * 86400;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return ClockTime{
      static_cast<int>(year),        static_cast<int>(month),          static_cast<int>(day),
      static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60)};
}

}  // namespace

std::int64_t secondsBetween(const ClockTime& a, const ClockTime& b) {
  return serial(b) - serial(a);
}

ClockTime addSeconds(const ClockTime& t, std::int64_t seconds) {
  return fromSerial(serial(t) + seconds);
}

int dayOfWeek(const ClockTime& t) {
  const std::int64_t days = serial(t) / 86400 - (serial(t) % 86400 < 0 ? 1 : 0);
  return static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
}

ClockTime Clock::now() const {
  ClockTime base;
  if (fixed_) {
    base = *fixed_;
  } else {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    base =
        ClockTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  return offset_ == 0 ? base : addSeconds(base, offset_);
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
