#include "accessories/screensaver.h"

#include <algorithm>
#include <cmath>

#include "core/handoff_batch.h"
#include "core/home_screen.h"

namespace vex::accessories {

namespace {

// The widest text that fits a row without reaching the last column, so that a joined print
// never wraps or scrolls.
constexpr std::size_t kMaxShown = 79;
constexpr int kLongestPauseMs = 24 * 3600 * 1000;

// The whole part of randomNumber * range, kept below range.
int randomBelow(console::Console& con, int range) {
  const double drawn = std::floor(static_cast<double>(con.randomNumber()) * range);
  return std::clamp(static_cast<int>(drawn), 0, std::max(range - 1, 0));
}

}  // namespace

int screensaverPauseMs(float speed) {
  const double ms = static_cast<double>(speed) * 10.0;
  if (!(ms >= 10.0)) return 10;  // also NaN
  if (ms >= kLongestPauseMs) return kLongestPauseMs;
  return static_cast<int>(std::lround(ms));
}

int screensaverFixedColor(float colour) {
  const double rounded = console::roundHalfEven(colour);
  if (!(rounded >= 0 && rounded <= 15)) return 15;
  return static_cast<int>(rounded);
}

void TextScreensaver(console::Console& con, const std::string& text, float speed, float colour) {
  // A text too long for one row shows as its first 79 characters, always from column 1.
  const std::string shown = text.substr(0, std::min(text.size(), kMaxShown));
  const int room = static_cast<int>(kMaxShown - shown.size());
  const int pauseMs = screensaverPauseMs(speed);
  for (;;) {
    if (!con.pollKey().empty()) return;
    // The draws come in this order: column, row, then (random colour only) colour.
    const int column = randomBelow(con, room) + 1;
    const int row = randomBelow(con, 25) + 1;
    con.locate(row, column);
    con.setColor(colour == 99 ? randomBelow(con, 16) : screensaverFixedColor(colour));
    con.printText(shown, console::End::kJoined);
    con.pause(pauseMs);
  }
}

core::Step startScreensaver(core::Shell& shell) {
  console::Console& con = shell.con;
  con.clearScreen();
  const core::Settings& s = shell.settings;
  if (s.screensaverKind == 0) {
    TextScreensaver(con, s.screensaverText, s.screensaverSpeed, s.screensaverColor);
    con.setColor(15);
    con.clearScreen();
    return core::Step{&core::showHomeScreen};
  }
  // The batch's tests name no command of its own, so DOS runs the program through label ex.
  shell.commandWord.clear();
  return core::writeHandoffBatch(shell, s.screensaverText);
}

}  // namespace vex::accessories
