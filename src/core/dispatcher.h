// The dispatch of an entered line: own commands, upper case, the security filter, the
// wrapper chain and the hand-off.
#pragma once

#include <string>

#include "core/shell.h"

namespace vex::core {

Step dispatchCommand(Shell& shell);
// "Security Restrictions: This command not allowed!", a key, the home screen.
Step refuseCommand(Shell& shell);
// The security filter at the current level, for any line the shell is about to run.
bool lineRefused(const Shell& shell, const std::string& line);

}  // namespace vex::core
