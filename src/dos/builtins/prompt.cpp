// PROMPT [text]: the prompt's text, kept in the environment as PROMPT; PROMPT alone removes
// it, so the prompt is $P$G again. The $ codes are read where the prompt is shown.
#include "dos/builtins/commands.h"
#include "dos/session.h"

namespace vex::dos::builtins {

int cmdPrompt(DosSession& session, const CommandArgs& args) {
  std::string_view text = args.raw;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // "PROMPT=$P$G": the one separator after the command word is not part of the text.
  if (!text.empty() && (text.front() == '=' || text.front() == ',' || text.front() == ';')) {
    text.remove_prefix(1);
  }
  std::string_view rest = text;
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  if (rest.empty()) {
    session.environment.remove("PROMPT");
    return 0;
  }
  if (!session.environment.set("PROMPT", text)) {
    session.err("Out of environment space\r\n");
    return 1;
  }
  return 0;
}

}  // namespace vex::dos::builtins
