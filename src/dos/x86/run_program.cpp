#include "dos/x86/run_program.h"

#include "dos/x86/loader.h"
#include "dos/x86/machine.h"

namespace vex::dos::x86 {

bool isDosProgram(std::string_view dosPath, std::string_view head) {
  if (isMzExecutable(head)) return true;
  // An empty file holds no code to run.
  return !head.empty() && dosPath.size() >= 4 &&
         (dosPath.ends_with(".COM") || dosPath.ends_with(".com"));
}

int runProgram(DosSession& session, std::string_view dosPath, std::string_view tail) {
  // Programs that start programs through our COMMAND nest whole machines: bounded as all
  // programs inside programs are.
  if (session.programDepth >= DosSession::kMaxProgramDepth) {
    session.err("Insufficient memory\r\n");
    return 1;
  }
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
  } guard(session.programDepth);
  Machine machine(session);
  return machine.runTopLevel(dosPath, tail);
}

}  // namespace vex::dos::x86
