#include "dos/builtins/system_support.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "dos/session.h"
#include "machine/keyboard.h"
#include "machine/screen.h"

namespace vex::dos::builtins::system {

std::string withCommas(std::uintmax_t n) {
  std::string digits = std::to_string(n);
  std::string result;
  const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  result.append(digits, 0, first);
  for (std::size_t i = first; i < digits.size(); i += 3) {
    result += ',';
    result.append(digits, i, 3);
  }
  return result;
}

std::string padLeft(std::string_view text, std::size_t width) {
  std::string result;
  if (text.size() < width) result.assign(width - text.size(), ' ');
  result += text;
  return result;
}

std::string padRight(std::string_view text, std::size_t width) {
  std::string result(text);
  if (result.size() < width) result.append(width - result.size(), ' ');
  return result;
}

std::string upperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && upperAscii(a) == upperAscii(b);
}

Pager::Pager(DosSession& session, bool pause)
    : session_(session), pause_(pause && session.outputIsConsole()) {}

void Pager::write(std::string_view text) {
  if (!pause_) {
    session_.out(text);
    return;
  }
  // One screen keeps a page of lines and the prompt's row.
  constexpr int kPageLines = machine::kRows - 1;
  while (!text.empty()) {
    if (atLineStart_ && lines_ >= kPageLines) pauseForKey();
    const std::size_t end = text.find('\n');
    const std::size_t take = end == std::string_view::npos ? text.size() : end + 1;
    session_.out(text.substr(0, take));
    atLineStart_ = end != std::string_view::npos;
    if (atLineStart_) ++lines_;
    text.remove_prefix(take);
  }
}

void Pager::pauseForKey() {
  session_.out("Press any key to continue . . .");
  const std::string key = session_.waitKey();
  if (key.size() == 1 && key[0] == machine::keys::kCtrlC) {
    session_.out("^C\r\n");
    throw CtrlBreak();
  }
  session_.out("\r\n");
  lines_ = 0;
}

bool askYesNo(DosSession& session, std::string_view question) {
  session.out(question);
  if (!session.inputIsConsole()) {
    const std::optional<std::string> line = session.readLine();
    const char c = line && !line->empty() ? (*line)[0] : 'N';
    const bool yes = c == 'y' || c == 'Y';
    session.out(yes ? "Y\r\n" : "N\r\n");
    return yes;
  }
  for (;;) {
    const std::string key = session.waitKey();
    if (key.size() != 1) continue;
    const char c = key[0];
    if (c == machine::keys::kCtrlC) {
      session.out("^C\r\n");
      throw CtrlBreak();
    }
    if (c == 'y' || c == 'Y' || c == 'n' || c == 'N') {
      const char answer = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      session.out(std::string(1, answer) + "\r\n");
      return answer == 'Y';
    }
  }
}

std::filesystem::path openFilePath(int fd) { return descriptorPath(fd); }

std::string readOpenFile(int fd) { return readHostFile(openFilePath(fd)); }

std::string readHostFile(const std::filesystem::path& host) {
  std::ifstream in(host, std::ios::binary);
  if (!in) throw DosError(DosErrc::kAccessDenied);
  std::string data;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    data.resize(static_cast<std::size_t>(size));
    in.read(data.data(), size);
    data.resize(static_cast<std::size_t>(in.gcount()));
  }
  // A file that grows while it is read (a pipe, a log) still gives what it holds now.
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    data.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) throw DosError(DosErrc::kAccessDenied);
  return data;
}

std::vector<std::string_view> splitLines(std::string_view text) {
  if (const std::size_t eof = text.find('\x1a'); eof != std::string_view::npos) {
    text = text.substr(0, eof);
  }
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

std::optional<char> driveOf(std::string_view word) {
  if (word.size() != 2 || word[1] != ':' || !std::isalpha(static_cast<unsigned char>(word[0]))) {
    return std::nullopt;
  }
  return static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
}

}  // namespace vex::dos::builtins::system
