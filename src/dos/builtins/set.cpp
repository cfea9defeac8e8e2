// SET: shows, sets or removes environment variables.
#include "dos/builtins/commands.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdSet(DosSession& session, const CommandArgs& args) {
  std::string_view text = args.raw;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (text.find_first_not_of(" \t") == std::string_view::npos) {
    for (const auto& [name, value] : session.environment.entries()) {
      session.out(name + "=" + value + "\r\n");
    }
    return 0;
  }
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    session.err("Syntax error\r\n");
    return 1;
  }
  if (!session.environment.set(text.substr(0, eq), text.substr(eq + 1))) {
    session.err("Out of environment space\r\n");
    return 1;
  }
  return 0;
}

}  // namespace vex::dos::builtins
