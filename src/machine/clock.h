// The PC clock: the system's local time, or a fixed moment for reproducible runs.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

namespace vex::machine {

struct ClockTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  Clock() = default;
  explicit Clock(ClockTime fixed) : fixed_(fixed) {}
  ClockTime now() const;
  double secondsSinceMidnight() const;
  bool fixed() const { return fixed_.has_value(); }
  // What DATE and TIME set: seconds added to the time this clock shows. The host's clock is
  // never changed.
  void setOffset(std::int64_t seconds) { offset_ = seconds; }
  std::int64_t offset() const { return offset_; }

 private:
  std::optional<ClockTime> fixed_;
  std::int64_t offset_ = 0;
};

// Wall-clock arithmetic on the fields (no time zone): seconds from a to b, and the moment
// seconds after t.
std::int64_t secondsBetween(const ClockTime& a, const ClockTime& b);
ClockTime addSeconds(const ClockTime& t, std::int64_t seconds);
// 0 for Sunday.
int dayOfWeek(const ClockTime& t);

// Parses YYYY-MM-DDTHH:MM:SS; nullopt when malformed or not a real moment.
std::optional<ClockTime> parseClockTime(const char* text);

}  // namespace vex::machine
