#include "commands/wrapper_chain.h"

#include "core/handoff_batch.h"

namespace vex::commands {

core::Step runWrapperChain(core::Shell& shell) {
  return core::writeHandoffBatch(shell, shell.commandLine);
}

}  // namespace vex::commands
