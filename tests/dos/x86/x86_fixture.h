// The DOS test machine with the assembled test programs at hand: install() copies one to
// drive C:, run() runs a command line and gives the screen text and the errorlevel.
#pragma once

#include <string>

#include "dos/dos_fixture.h"

namespace vex::dos::testing {

class X86Fixture : public DosFixture {
 protected:
  void install(const std::string& program, const std::string& as = "") {
    write(as.empty() ? program : as, readHost(fs::path(VEX_X86_PROGRAMS) / program));
  }
  int run(const std::string& line) {
    interpreter.runLine(line);
    return session.errorlevel;
  }
};

}  // namespace vex::dos::testing
