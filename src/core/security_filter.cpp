#include "core/security_filter.h"

#include <array>
#include <vector>

#include "console/text_forms.h"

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

// A wildcard field that matches every name of its width.
bool allWild(std::string_view field, std::size_t width) {
  if (field.empty()) return false;
  bool star = false;
  for (char c : field) {
    if (c == '*') {
      star = true;
    } else if (c != '?') {
      return false;
    }
  }
  return star || field.size() >= width;
}

// Whether a DEL argument names every file of a folder.
bool meansEveryFile(std::string_view arg, const FilterContext& context) {
  while (!arg.empty() && arg.back() == ' ') arg.remove_suffix(1);
  if (arg.empty()) return false;
  std::size_t cut = arg.find_last_of("\\:/");
  std::string_view last = cut == std::string_view::npos ? arg : arg.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return true;
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) {
    if (allWild(last, 8)) return true;
  } else if (allWild(last.substr(0, dot), 8) && allWild(last.substr(dot + 1), 3)) {
    return true;
  }
  return context.isFolder && context.isFolder(arg);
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
  if (level == 1 && startsWith(n, "DEL ") && meansEveryFile(n.substr(4), context)) return true;
  if (level == 3) {
    std::string_view word = n.substr(0, n.find(' '));
    if (word == "COMMAND" || word == "COMMAND.COM") return true;
  }
  return false;
}

}  // namespace vex::core
