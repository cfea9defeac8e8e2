#include "core/prompt_editor.h"

#include <algorithm>
#include <cmath>

#include "accessories/screensaver.h"
#include "core/dispatcher.h"
#include "core/home_screen.h"

namespace vex::core {

using console::End;
namespace keys = machine::keys;

std::string dateText(const console::Console& con) {
  std::string d = con.dateNow();  // mm-dd-yyyy
  return d.substr(0, 2) + "." + d.substr(3, 2) + "." + d.substr(d.size() - 4);
}

std::string timeText(const console::Console& con) {
  std::string t = con.timeNow();  // hh:mm:ss
  return t.substr(0, 2) + ":" + t.substr(3, 2);
}

void drawCornerClock(Shell& shell) {
  console::Console& con = shell.con;
  const int row = con.cursorRow();
  const int column = con.cursorColumn();
  const std::string text = dateText(con) + " " + timeText(con);
  con.locate(1, 65);
  con.setColor(15, 1);
  con.printText(text, End::kJoined);
  con.setColor(15, 0);
  con.locate(row, column);
}

std::uint64_t idleLimitFor(float screensaverDelay) {
  const float limit = screensaverDelay * 1500.0f;
  if (!(limit >= 1)) return 0;
  if (limit > 1e15f) return UINT64_C(1000000000000000);
  return static_cast<std::uint64_t>(std::floor(limit));
}

void editPromptLine(std::string& text, int& cursorPos, const std::string& key) {
  const auto pos = static_cast<std::size_t>(cursorPos);
  if (key == std::string(1, keys::kBackspace)) {
    if (!text.empty() && cursorPos > 1) {
      text.erase(pos - 2, 1);
      --cursorPos;
    }
  } else if (key == keys::kLeft) {
    cursorPos = std::max(cursorPos - 1, 1);
  } else if (key == keys::kRight) {
    cursorPos = std::min(cursorPos + 1, static_cast<int>(text.size()) + 1);
  } else if (text.size() + key.size() <= kMaxPromptLength) {
    text.insert(pos - 1, key);
    ++cursorPos;
  }
}

namespace {

// drawn: the line's length at the previous drawing. Two blanks behind the line wipe what one
// key changed; keys that came between two drawings may have shortened it by more.
void redrawPromptLine(Shell& shell, bool withMark, std::size_t& drawn) {
  console::Console& con = shell.con;
  con.locate(shell.promptRow, 1);
  const std::size_t length = shell.inputText.size();
  const std::size_t blanks = drawn > length ? std::max<std::size_t>(2, drawn - length + 2) : 2;
  con.printText("VEX>" + shell.inputText + std::string(blanks, ' '));
  drawn = length;
  if (withMark) {
    con.locate(shell.promptRow, shell.cursorPos + 4);
    con.printText("_");
  }
}

}  // namespace

Step runPromptLoop(Shell& shell) {
  console::Console& con = shell.con;
  std::uint64_t idleLimit = idleLimitFor(shell.settings.screensaverDelay);
  std::uint64_t idleCount = 1;
  bool redrawn = false;
  std::size_t drawn = shell.inputText.size();
  for (;;) {
    if (idleLimit > 0 && idleCount > idleLimit) return Step{&accessories::startScreensaver};
    // One wait stands for as many idle polls as pass until a key, the clock's next minute
    // or the idle limit; each would redraw the same line, so one redraw shows them all.
    // The first poll after a key looks without waiting, so the line is redrawn at once.
    machine::IdleWait wait;
    if (redrawn) {
      const std::uint64_t most = idleLimit > 0 ? idleLimit - idleCount + 1 : UINT64_MAX;
      wait = con.waitIdle(most, /*wakeOnMinute=*/true);
    } else {
      wait = machine::IdleWait{con.pollKey(), 1};
    }
    if (wait.key.empty()) {
      redrawPromptLine(shell, /*withMark=*/true, drawn);
      drawCornerClock(shell);
      redrawn = true;
      idleCount += wait.idlePolls;
      continue;
    }
    redrawn = false;
    shell.lastKey = wait.key;
    if (shell.lastKey == std::string(1, keys::kEnter)) break;
    editPromptLine(shell.inputText, shell.cursorPos, shell.lastKey);
    idleLimit = idleLimitFor(shell.settings.screensaverDelay);
    idleCount = 1;
  }
  redrawPromptLine(shell, /*withMark=*/false, drawn);
  shell.commandLine = shell.inputText;
  if (shell.commandLine.empty()) return Step{&showHomeScreen};
  return Step{&dispatchCommand};
}

}  // namespace vex::core
