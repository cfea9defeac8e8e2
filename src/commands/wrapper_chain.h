// The chain of wrapped DOS commands: a bare keyword asks for its arguments and builds the DOS
// command line, or does its work inside the shell.
#pragma once

#include "core/shell.h"

namespace vex::commands {

// Runs the chain on shell.commandLine (upper case, let through by the filter); ends in the
// hand-off, the home screen or the viewer.
core::Step runWrapperChain(core::Shell& shell);

}  // namespace vex::commands
