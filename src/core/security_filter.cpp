#include "core/security_filter.h"

#include <array>
#include <vector>

#include "console/text_forms.h"
#include "dos/fs/every_file_pattern.h"

namespace vex::core {

namespace {

using List = std::vector<std::string_view>;

const List& listFor(int level) {
  static const List kLevel1 = {"DELETE *.*", "DEL *.*", "ERASE *.*", "DELTREE", "FORMAT C:",
                               "QF",         "RD"};
  static const List kLevel2 = {"DELETE", "DEL", "DELTREE", "QF", "ERASE", "FORMAT", "RD"};
  static const List kLevel3 = {"DELETE", "DEL", "COPY", "MOVE",    "RENAME", "REN",
                               "FORMAT", "RD",  "MD",   "DELTREE", "QF",     "ERASE"};
  return level == 1 ? kLevel1 : level == 2 ? kLevel2 : kLevel3;
}

bool startsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

bool matchesList(int level, std::string_view line, const FilterContext& context) {
  for (std::string_view entry : listFor(level)) {
    if (!startsWith(line, entry)) continue;
    if (level == 1 && entry == "QF" && context.floppy1Name != "C") continue;
    return true;
  }
  return false;
}

}  // namespace

std::string normalForm(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  std::size_t end = out.find(' ');
  std::string word = out.substr(0, end);
  std::string rest = end == std::string::npos ? "" : out.substr(end);
  static const std::array<std::pair<std::string_view, std::string_view>, 6> kAliases = {{
      {"ERA", "DEL"},
      {"ERASE", "DEL"},
      {"DELETE", "DEL"},
      {"RMDIR", "RD"},
      {"MKDIR", "MD"},
      {"RENAME", "REN"},
  }};
  for (auto [alias, name] : kAliases) {
    if (word == alias) return std::string(name) + rest;
  }
  return out;
}

bool isRefused(float securityLevel, std::string_view line, const FilterContext& context) {
  int level = 0;
  if (securityLevel == 1) level = 1;
  if (securityLevel == 2) level = 2;
  if (securityLevel == 3) level = 3;
  if (level == 0) return false;
  if (matchesList(level, line, context)) return true;

  std::string normal = normalForm(console::toUpper(line));
  if (matchesList(level, normal, context)) return true;
  std::string_view n = normal;
  if (level == 1 && startsWith(n, "DEL ") && dos::meansEveryFile(n.substr(4), context.isFolder)) {
    return true;
  }
  if (level == 3) {
    std::string_view word = n.substr(0, n.find(' '));
    if (word == "COMMAND" || word == "COMMAND.COM") return true;
  }
  return false;
}

}  // namespace vex::core
