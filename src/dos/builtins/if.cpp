// IF: runs a command when a condition holds: [NOT] ERRORLEVEL n, EXIST file, a==b.
#include <algorithm>
#include <cctype>
#include <optional>

#include "dos/builtins/commands.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Takes a keyword (any case) followed by a blank off the front of text.
bool takeKeyword(std::string_view& text, std::string_view keyword) {
  if (text.size() <= keyword.size() || !isBlank(text[keyword.size()])) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
  }
  text = trimLeft(text.substr(keyword.size()));
  return true;
}

std::string_view takeWord(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && !isArgumentDelimiter(text[n])) ++n;
  const std::string_view word = text.substr(0, n);
  text = trimLeft(text.substr(n));
  return word;
}

// The condition at the front of text (taken off it); nullopt when it is malformed.
std::optional<bool> takeCondition(const DosSession& session, std::string_view& text) {
  if (takeKeyword(text, "ERRORLEVEL")) {
    const std::string_view number = takeWord(text);
    if (number.empty()) return std::nullopt;
    int value = 0;
    for (char c : number) {
      if (c < '0' || c > '9') return std::nullopt;
      value = std::min(value * 10 + (c - '0'), 1000);
    }
    return session.errorlevel >= value;
  }
  if (takeKeyword(text, "EXIST")) {
    const std::string_view name = takeWord(text);
    if (name.empty()) return std::nullopt;
    return session.fileExists(name);
  }
  std::size_t n = 0;
  while (n < text.size() && !isBlank(text[n]) && text.substr(n, 2) != "==") ++n;
  const std::string_view left = text.substr(0, n);
  text = trimLeft(text.substr(n));
  if (left.empty() || !text.starts_with("==")) return std::nullopt;
  text = trimLeft(text.substr(2));
  std::size_t m = 0;
  while (m < text.size() && !isBlank(text[m])) ++m;
  const std::string_view right = text.substr(0, m);
  text = trimLeft(text.substr(m));
  if (right.empty()) return std::nullopt;
  return left == right;
}

}  // namespace

std::vector<std::string> ifRunsLines(const DosSession& session, const CommandArgs& args) {
  std::string_view text = trimLeft(args.raw);
  const bool negate = takeKeyword(text, "NOT");
  const std::optional<bool> condition = takeCondition(session, text);
  if (!condition || text.empty() || *condition == negate) return {};
  return {std::string(text)};
}

int cmdIf(DosSession& session, const CommandArgs& args) {
  std::string_view text = trimLeft(args.raw);
  const bool negate = takeKeyword(text, "NOT");
  const std::optional<bool> condition = takeCondition(session, text);
  if (!condition || text.empty()) {
    session.err("Syntax error\r\n");
    return 1;
  }
  if (*condition == negate || args.host == nullptr) return 0;
  return args.host->runLine(text);
}

}  // namespace vex::dos::builtins
