// MORE: copies its standard input to the standard output a screenful at a time: on the
// console, "-- More --" stands on the last row until a key is pressed.
#include "dos/builtins/extra_commands.h"
#include "dos/session.h"
#include "machine/keyboard.h"
#include "machine/screen.h"

namespace vex::dos::builtins {

namespace {

// The screen rows a line takes: wrapped at the screen's width, tabs to the next multiple of 8.
int rowsOf(std::string_view line) {
  std::size_t columns = 0;
  for (char c : line) columns = c == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
  return columns == 0 ? 1 : static_cast<int>((columns + machine::kCols - 1) / machine::kCols);
}

}  // namespace

int cmdMore(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {})) return 1;
  if (!checkWordCount(session, args, 0)) return 1;
  const bool paging = session.outputIsConsole();
  constexpr int kPageRows = machine::kRows - 1;
  int rows = 0;
  while (const std::optional<std::string> line = session.readLine()) {
    session.checkBreak();
    // A Ctrl-Z ends the text.
    const std::size_t end = line->find('\x1a');
    const std::string_view text = std::string_view(*line).substr(0, end);
    if (end == 0) break;
    const int needed = rowsOf(text);
    if (paging && rows > 0 && rows + needed > kPageRows) {
      session.out("-- More --");
      const std::string key = session.waitKey();
      if (key.size() == 1 && key[0] == machine::keys::kCtrlC) {
        session.out("^C\r\n");
        throw CtrlBreak();
      }
      // The next page begins where the prompt stood.
      session.out("\r          \r");
      rows = 0;
    }
    session.out(text);
    session.out("\r\n");
    rows += needed;
    if (end != std::string::npos) break;
  }
  return 0;
}

}  // namespace vex::dos::builtins
