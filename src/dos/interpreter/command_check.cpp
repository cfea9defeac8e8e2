#include "dos/interpreter/command_check.h"

#include "dos/session.h"

namespace vex::dos {

FileOps declaredOps(const DosSession& session, const builtins::CommandRow& row,
                    const builtins::CommandArgs& args) {
  return row.opsOfCall != nullptr ? row.opsOfCall(session, args) : row.ops;
}

bool commandRefused(const DosSession& session, const builtins::CommandRow& row,
                    const builtins::CommandArgs& args) {
  const Restriction& restriction = session.files.restriction();
  if (restriction.forbidden() == ops::kNone) return false;
  if (restriction.forbids(declaredOps(session, row, args))) return true;
  return row.rule != nullptr && row.rule(session, args, restriction);
}

FileOps redirectionOps(const DosSession& session, const CommandLine& command) {
  if (!command.output) return ops::kNone;
  const std::string& name = *command.output;
  if (unusableName(name) || hasWildcards(name) || deviceOf(name) != Device::kNone) {
    return ops::kNone;
  }
  return session.fileExists(name) ? ops::kWrite : ops::kCreate;
}

bool redirectionRefused(const DosSession& session, const CommandLine& command) {
  return session.files.restriction().forbids(redirectionOps(session, command));
}

}  // namespace vex::dos
