#include "dos/builtins/command_table.h"

#include "dos/builtins/extra_commands.h"
#include "dos/builtins/file_commands.h"
#include "dos/builtins/system_commands.h"

#include <algorithm>
#include <cctype>

#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

CommandArgs makeCommandArgs(std::string_view name, std::string_view raw, CommandHost* host) {
  return CommandArgs{std::string(name), std::string(raw), splitArguments(raw), host};
}

void CommandTable::add(const CommandRow& row) {
  for (CommandRow& existing : rows_) {
    if (sameName(existing.name, row.name)) {
      existing = row;
      return;
    }
  }
  rows_.push_back(row);
}

const CommandRow* CommandTable::find(std::string_view name) const {
  for (const CommandRow& row : rows_) {
    if (sameName(row.name, name)) return &row;
  }
  return nullptr;
}

bool checkSwitches(DosSession& session, const CommandArgs& args,
                   std::initializer_list<std::string_view> allowed) {
  for (const std::string& s : args.parsed.switches) {
    const bool known = std::any_of(allowed.begin(), allowed.end(),
                                   [&](std::string_view a) { return sameName(a, s); });
    if (!known) {
      session.err("Invalid switch - /" + s + "\r\n");
      return false;
    }
  }
  return true;
}

bool checkWordCount(DosSession& session, const CommandArgs& args, std::size_t maxWords) {
  if (args.parsed.words.size() <= maxWords) return true;
  session.err("Too many parameters - " + args.parsed.words[maxWords] + "\r\n");
  return false;
}

CommandTable makeCommandTable() {
  CommandTable table;
  registerCoreCommands(table);
  registerFileCommands(table);
  registerSystemCommands(table);
  registerExtraCommands(table);
  return table;
}

}  // namespace vex::dos::builtins
