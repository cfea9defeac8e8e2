// PATH: shows or sets the folders searched for programs.
#include <cctype>

#include "dos/builtins/commands.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdPath(DosSession& session, const CommandArgs& args) {
  std::string_view text = args.raw;
  // "PATH x", "PATH=x" and "PATH = x" all set it.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '=')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) {
    const auto path = session.environment.get("PATH");
    session.out(path ? "PATH=" + *path + "\r\n" : "No Path\r\n");
    return 0;
  }
  if (text == ";") {
    session.environment.remove("PATH");
    return 0;
  }
  std::string value(text);
  for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!session.environment.set("PATH", value)) {
    session.err("Out of environment space\r\n");
    return 1;
  }
  return 0;
}

}  // namespace vex::dos::builtins
