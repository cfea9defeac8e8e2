// DATE and TIME at the prompt and in batch lines: what they show, what they take, what they
// refuse, and that they move the session's clock only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos_fixture.h"
#include "machine/clock.h"

namespace vex::dos {
namespace {

using testing::DosFixture;

class DateTimeTest : public DosFixture {
 protected:
  DateTimeTest() { interpreter.setMaxSteps(10000); }
  std::string shownNow() const {
    const machine::ClockTime t = clock.now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
  }
};

struct ClockCase {
  std::string line;
  std::string keys;    // typed at the prompts
  std::string screen;  // exact
  std::string after;   // the session's clock afterwards
};

// The fixture's clock stands at Wednesday 2003-12-24 18:05:42.
TEST_F(DateTimeTest, DateAndTimeShowAskAndSet) {
  const std::vector<ClockCase> cases = {
      {"DATE", "\r",
       "Current date is Wed 12-24-2003\nEnter new date (mm-dd-yy):", "2003-12-24 18:05:42"},
      {"DATE", "1-2-04\r", "Current date is Wed 12-24-2003\nEnter new date (mm-dd-yy): 1-2-04",
       "2004-01-02 18:05:42"},
      {"DATE", "13-45-1999\r2/29/2000\r",
       "Current date is Wed 12-24-2003\nEnter new date (mm-dd-yy): 13-45-1999\nInvalid date\n"
       "Enter new date (mm-dd-yy): 2/29/2000",
       "2000-02-29 18:05:42"},
      {"DATE 12.31.1999", "", "", "1999-12-31 18:05:42"},
      {"DATE 2-29-01", "\r", "Invalid date\nEnter new date (mm-dd-yy):", "2003-12-24 18:05:42"},
      {"DATE 1-1-1979", "\r", "Invalid date\nEnter new date (mm-dd-yy):", "2003-12-24 18:05:42"},
      {"TIME", "\r", "Current time is  6:05:42.00p\nEnter new time:", "2003-12-24 18:05:42"},
      {"TIME", "7:30\r", "Current time is  6:05:42.00p\nEnter new time: 7:30",
       "2003-12-24 07:30:00"},
      {"TIME", "25:00\r11:15:20.50p\r",
       "Current time is  6:05:42.00p\nEnter new time: 25:00\nInvalid time\n"
       "Enter new time: 11:15:20.50p",
       "2003-12-24 23:15:20"},
      {"TIME 12a", "", "", "2003-12-24 00:00:00"},
      {"TIME 9.5.7", "", "", "2003-12-24 09:05:07"},
      {"TIME 1:60", "\r", "Invalid time\nEnter new time:", "2003-12-24 18:05:42"},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.line + " / " + c.keys);
    clock.setOffset(0);
    screen.clear();
    keyboard.type(c.keys);
    EXPECT_EQ(interpreter.runLine(c.line), 0);
    EXPECT_EQ(keyboard.pending(), 0u);
    EXPECT_EQ(screenText(), c.screen);
    EXPECT_EQ(shownNow(), c.after);
  }
}

TEST_F(DateTimeTest, TheNewClockRunsOnAndDateKeepsTheTime) {
  // A time set near midnight and a date after it: both hold together.
  ASSERT_EQ(interpreter.runLine("TIME 23:59:59"), 0);
  ASSERT_EQ(interpreter.runLine("DATE 02-28-2004"), 0);
  EXPECT_EQ(shownNow(), "2004-02-28 23:59:59");
  EXPECT_EQ(machine::addSeconds(clock.now(), 1).day, 29);
  // Redirected answers are shown after the prompt; the end of the input keeps the date.
  write("ANSWERS.TXT", "bad\r\n");
  screen.clear();
  ASSERT_EQ(interpreter.runLine("DATE < ANSWERS.TXT"), 0);
  EXPECT_EQ(screenText(),
            "Current date is Sat 02-28-2004\nEnter new date (mm-dd-yy): bad\nInvalid date\n"
            "Enter new date (mm-dd-yy):");
  EXPECT_EQ(shownNow(), "2004-02-28 23:59:59");
}

TEST(ClockArithmetic, DaysOfTheWeekAndCalendarSteps) {
  EXPECT_EQ(machine::dayOfWeek({1970, 1, 1, 0, 0, 0}), 4);
  EXPECT_EQ(machine::dayOfWeek({2003, 12, 24, 18, 5, 42}), 3);
  EXPECT_EQ(machine::dayOfWeek({1969, 12, 31, 23, 0, 0}), 3);
  const machine::ClockTime t = machine::addSeconds({1999, 12, 31, 23, 59, 59}, 1);
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(machine::secondsBetween({2000, 2, 28, 0, 0, 0}, {2000, 3, 1, 0, 0, 0}), 2 * 86400);
  EXPECT_EQ(machine::secondsBetween({2100, 2, 28, 0, 0, 0}, {2100, 3, 1, 0, 0, 0}), 86400);
}

}  // namespace
}  // namespace vex::dos
