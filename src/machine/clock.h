// The PC clock: the system's local time, or a fixed moment for reproducible runs.
#pragma once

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

 private:
  std::optional<ClockTime> fixed_;
};

// Parses YYYY-MM-DDTHH:MM:SS; nullopt when malformed or not a real moment.
std::optional<ClockTime> parseClockTime(const char* text);

}  // namespace vex::machine
