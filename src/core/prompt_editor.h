// The prompt line "VEX>": edited key by key, redrawn with its cursor mark and the corner
// clock while idle; the idle count starts the screensaver.
#pragma once

#include <cstdint>
#include <string>

#include "core/shell.h"

namespace vex::core {

// The line holds at most this many characters, so the mark stays inside 80 columns.
inline constexpr std::size_t kMaxPromptLength = 75;

Step runPromptLoop(Shell& shell);
void drawCornerClock(Shell& shell);
std::string dateText(const console::Console& con);  // mm.dd.yyyy
std::string timeText(const console::Console& con);  // hh:mm

// The idle polls before the screensaver starts; 0 when the delay gives no idle polls at all,
// which leaves the screensaver to VSS alone.
std::uint64_t idleLimitFor(float screensaverDelay);

// One key of the prompt line's table (every key but Enter).
void editPromptLine(std::string& inputText, int& cursorPos, const std::string& key);

}  // namespace vex::core
