// The hand-off batch C:\VEX3\END_do.bat: runs a command, then starts the launcher again.
#pragma once

#include <string>
#include <vector>

#include "core/shell.h"

namespace vex::core {

inline constexpr const char* kHandoffBatch = "c:\\VEX3\\END_do.bat";

// The lines of the batch for a command line.
std::vector<std::string> handoffBatchLines(const std::string& commandWord,
                                           const std::string& runLine, float waitForKey);

// Writes the batch for runLine and ends the program with exit code 0; a line the security
// level forbids is refused instead.
Step writeHandoffBatch(Shell& shell, const std::string& runLine);

// Removes the batch if there is one (no undelete copy is kept of it).
void removeHandoffBatch(dos::FileSystem& files);

}  // namespace vex::core
