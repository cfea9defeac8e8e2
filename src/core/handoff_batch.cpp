#include "core/handoff_batch.h"

#include "core/dispatcher.h"

namespace vex::core {

std::vector<std::string> handoffBatchLines(const std::string& commandWord,
                                           const std::string& runLine, float waitForKey) {
  std::vector<std::string> lines = {
      "if exist " + commandWord + ".exe goto ex",
      "if exist " + commandWord + ".com goto ex",
      "if exist " + commandWord + ".bat goto bt",
      ":ex",
      runLine,
      "GOTO en",
      ":bt",
      "call " + runLine,
      ":en",
  };
  if (waitForKey == 1) lines.push_back("pause");
  lines.push_back("c:\\vex3\\vex.bat");
  return lines;
}

Step writeHandoffBatch(Shell& shell, const std::string& runLine) {
  if (lineRefused(shell, runLine)) return refuseCommand(shell);
  // Written whole under a temporary name and renamed into place: a failed write never leaves
  // half a batch for the launcher.
  shell.con.writeFileAtomically(
      kHandoffBatch, handoffBatchLines(shell.commandWord, runLine, shell.settings.waitForKey));
  shell.handedOff = true;
  shell.con.endProgram(0);
}

void removeHandoffBatch(dos::FileSystem& files) {
  try {
    const dos::FileSystem::Unrestricted own(files);  // the shell's own file
    files.deleteFiles(kHandoffBatch, /*bypassStore=*/true);
  } catch (const dos::DosError&) {
    // No batch to remove (or no C:\VEX3 at all): nothing is left for the launcher either way.
  }
}

}  // namespace vex::core
