// COMMAND: a second command interpreter on a copy of the environment. "COMMAND" opens its
// prompt until EXIT; "COMMAND /C line" runs one line and returns; "COMMAND /K line" runs the
// line and then opens the prompt. /E:n (the environment size) and a leading path are taken
// and mean nothing here.
#include <cctype>

#include "dos/builtins/system_commands.h"
#include "dos/interpreter/interpreter.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeft(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view firstToken(std::string_view text) {
  std::size_t n = text.empty() ? 0 : 1;  // a switch's "/" is part of it
  while (n < text.size() && !isBlank(text[n]) && text[n] != '/') ++n;
  return text.substr(0, n);
}

enum class Mode { kPrompt, kOnce, kThenPrompt };

struct Request {
  Mode mode = Mode::kPrompt;
  std::string_view line;
  std::string badSwitch;  // set when the command line holds a switch COMMAND does not take
};

Request parseRequest(std::string_view raw) {
  Request request;
  std::string_view text = trimLeft(raw);
  while (!text.empty()) {
    const std::string_view token = firstToken(text);
    if (token.size() >= 2 && token[0] == '/') {
      const char s = static_cast<char>(std::toupper(static_cast<unsigned char>(token[1])));
      if ((s == 'C' || s == 'K') && token.size() == 2) {
        // The rest of the line, whatever it holds, is the line to run.
        request.mode = s == 'C' ? Mode::kOnce : Mode::kThenPrompt;
        request.line = text.substr(2);
        break;
      }
      if (!(s == 'E' && token.size() > 2 && token[2] == ':')) {
        request.badSwitch = std::string(token);
        return request;
      }
    } else if (token == "/") {
      request.badSwitch = "/";
      return request;
    }
    text = trimLeft(text.substr(token.size()));
  }
  return request;
}

}  // namespace

std::vector<std::string> commandRunsLines(const DosSession&, const CommandArgs& args) {
  const Request request = parseRequest(args.raw);
  if (!request.badSwitch.empty() || request.mode == Mode::kPrompt) return {};
  return {std::string(request.line)};
}

int cmdCommand(DosSession& session, const CommandArgs& args) {
  const Request request = parseRequest(args.raw);
  if (!request.badSwitch.empty()) {
    session.err("Invalid switch - " + request.badSwitch + "\r\n");
    return 1;
  }
  const Mode mode = request.mode;
  const std::string_view line = request.line;

  if (session.programDepth >= DosSession::kMaxProgramDepth) {
    session.err("Insufficient memory\r\n");
    return 1;
  }
  struct Nested {
    DosSession& session;
    Environment saved;
    explicit Nested(DosSession& s) : session(s), saved(s.environment) { ++session.programDepth; }
    ~Nested() {
      --session.programDepth;
      session.environment = std::move(saved);
    }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
  } nested(session);

  Interpreter child(session);
  switch (mode) {
    case Mode::kOnce:
      return child.runLine(line);
    case Mode::kThenPrompt:
      child.runLine(line);
      session.out("\r\n");
      return child.runPrompt();
    case Mode::kPrompt:
      break;
  }
  session.out("\r\n" + std::string(kDosVersionText) + "\r\n\r\n");
  return child.runPrompt();
}

}  // namespace vex::dos::builtins
