// FOR %V IN (set) DO command: runs the command once for each item of the set, %V replaced by
// the item. A wildcard item stands for the matching files of its folder, by name only and in
// directory order, as DOS gives them.
#include <cctype>

#include "dos/builtins/commands.h"
#include "dos/builtins/file_listing.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view text) {
  while (!text.empty() && isArgumentDelimiter(text.front())) text.remove_prefix(1);
  return text;
}

bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return true;
}

struct ForLoop {
  char variable = 0;
  std::vector<std::string> set;
  std::string command;
  std::string error;  // the DOS message when the line is not a FOR that runs
};

ForLoop parseFor(std::string_view raw) {
  ForLoop loop;
  loop.error = "Syntax error";
  std::string_view text = trimLeft(raw);
  if (text.size() < 2 || text[0] != '%' || isArgumentDelimiter(text[1])) return loop;
  loop.variable = text[1];
  text = trimLeft(text.substr(2));
  if (!startsWithWord(text, "IN")) return loop;
  text = trimLeft(text.substr(2));
  if (text.empty() || text.front() != '(') return loop;
  const std::size_t close = text.find(')');
  if (close == std::string_view::npos) return loop;
  const std::string_view items = text.substr(1, close - 1);
  text = trimLeft(text.substr(close + 1));
  if (!startsWithWord(text, "DO") || text.size() < 3 || !isArgumentDelimiter(text[2])) {
    return loop;
  }
  std::string_view command = text.substr(2);
  while (!command.empty() && isBlank(command.front())) command.remove_prefix(1);
  if (command.empty()) return loop;
  std::string_view word = command;
  while (!word.empty() && (isBlank(word.front()) || word.front() == '@')) word.remove_prefix(1);
  if (startsWithWord(word, "FOR") && (word.size() == 3 || isArgumentDelimiter(word[3]))) {
    loop.error = "FOR cannot be nested.";
    return loop;
  }
  loop.set = splitParameters(items);
  loop.command = std::string(command);
  loop.error.clear();
  return loop;
}

// The items as the command sees them: a wildcard item gives the names it matches.
std::vector<std::string> expandSet(const DosSession& session, const std::vector<std::string>& set) {
  std::vector<std::string> items;
  for (const std::string& item : set) {
    if (!hasWildcards(item)) {
      items.push_back(item);
      continue;
    }
    if (unusableName(item)) continue;
    try {
      for (const DirEntry& e : session.files.list(item)) {
        if (!e.directory) items.push_back(upperCase(e.name));
      }
    } catch (const DosError&) {
      // A folder that is not there matches nothing, as in DOS.
    }
  }
  return items;
}

std::string substitute(std::string_view command, char variable, std::string_view item) {
  std::string line;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command[i] == '%' && i + 1 < command.size() && command[i + 1] == variable) {
      line += item;
      ++i;
    } else {
      line += command[i];
    }
  }
  return line;
}

struct LoopCommand {
  std::string text;
  bool quiet = false;  // "@" hides it, as on a batch line
};

std::vector<LoopCommand> commandsOf(const DosSession& session, const ForLoop& loop) {
  std::vector<LoopCommand> commands;
  for (const std::string& item : expandSet(session, loop.set)) {
    const std::string line = substitute(loop.command, loop.variable, item);
    std::string_view text = line;
    bool quiet = false;
    while (!text.empty() && (isBlank(text.front()) || text.front() == '@')) {
      quiet = quiet || text.front() == '@';
      text.remove_prefix(1);
    }
    commands.push_back({std::string(text), quiet});
  }
  return commands;
}

}  // namespace

std::vector<std::string> forRunsLines(const DosSession& session, const CommandArgs& args) {
  const ForLoop loop = parseFor(args.raw);
  if (!loop.error.empty()) return {};
  std::vector<std::string> lines;
  for (LoopCommand& command : commandsOf(session, loop)) lines.push_back(std::move(command.text));
  return lines;
}

int cmdFor(DosSession& session, const CommandArgs& args) {
  const ForLoop loop = parseFor(args.raw);
  if (!loop.error.empty()) {
    session.err(loop.error + "\r\n");
    return 1;
  }
  if (args.host == nullptr) return 0;
  for (const LoopCommand& command : commandsOf(session, loop)) {
    session.checkBreak();
    if (!command.quiet) args.host->showCommand(command.text);
    args.host->runLineThrough(command.text);
  }
  return 0;
}

}  // namespace vex::dos::builtins
