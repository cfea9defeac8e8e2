// Running a real DOS program (.COM or MZ .EXE) found by DOS's search.
#pragma once

#include <string_view>

#include "dos/session.h"

namespace vex::dos::x86 {

// Whether a program file's first bytes are a .COM or .EXE to run on the CPU (an .EXE must
// carry the MZ mark; anything named .COM that is not empty is code).
bool isDosProgram(std::string_view dosPath, std::string_view head);
// Loads and runs the program with its command tail; returns its exit code (the errorlevel).
// Ctrl-C that ends it is thrown on as CtrlBreak, after the program has been cleaned up.
int runProgram(DosSession& session, std::string_view dosPath, std::string_view tail);

}  // namespace vex::dos::x86
