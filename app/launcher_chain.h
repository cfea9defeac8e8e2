// What follows the launcher's chain: VEXIT leaves vex at once; any other end of the chain
// (Ctrl-C's *Break*, an error stop, a batch run without CALL) leaves the user at the DOS
// prompt with a hint, where VEX starts the launcher again and EXIT leaves.
#pragma once

#include <string_view>

#include "dos/session.h"

namespace vex::app {

inline constexpr std::string_view kReturnHint =
    "Type VEX to return to the shell, or EXIT to leave.";

// Thrown by the shell's program after VEXIT, through every batch and prompt, up to main.
struct LeaveVex {};

// Registers VEX as an internal command that runs the launcher, so that it is found whatever
// PATH holds.
void registerVexCommand(dos::DosSession& session);

// How the shell's last run ended, kept for the prompt that follows the chain.
void noteShellEnd(int exitCode, bool handedOff);

// The chain has ended: the errorlevel becomes the shell's exit code (255 after an error stop)
// unless a handed-off command ran last, and the hint follows on a fresh line.
void showReturnHint(dos::DosSession& session);

}  // namespace vex::app
