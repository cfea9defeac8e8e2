#include "commands/wrapper_chain.h"

#include <vector>

#include "commands/disk_wrappers.h"
#include "commands/file_wrappers.h"
#include "commands/version_report.h"
#include "core/handoff_batch.h"
#include "core/home_screen.h"

namespace vex::commands {

namespace {

enum class Match {
  kWhole,   // the line equals the trigger
  kBegins,  // the line begins with the trigger's two letters
};

struct ChainRow {
  int number;
  std::vector<std::string_view> triggers;
  Match match;
  Wrapper run;
};

WrapperOutcome versionWrapper(core::Shell&) { return core::Step{&showVersionReport}; }

// The chain in its order; the first row that matches decides.
const std::vector<ChainRow>& chain() {
  static const std::vector<ChainRow> kChain = {
      {1, {"COPY"}, Match::kWhole, &copyWrapper},
      {2, {"MOVE"}, Match::kWhole, &moveWrapper},
      {3, {"DEL", "ERA", "ERASE", "DELETE"}, Match::kWhole, &deleteWrapper},
      {4, {"CD"}, Match::kBegins, &changeDirectoryWrapper},
      {5, {"RD"}, Match::kBegins, &removeDirectoryWrapper},
      {6, {"MD"}, Match::kBegins, &makeDirectoryWrapper},
      {7, {"ATTRIB"}, Match::kWhole, &attribWrapper},
      {8, {"DOS"}, Match::kWhole, &dosWrapper},
      {9, {"COMBINE"}, Match::kWhole, &combineWrapper},
      {10, {"ADDFILE"}, Match::kWhole, &addFileWrapper},
      {11, {"TELETYPE"}, Match::kWhole, &teletypeWrapper},
      {12, {"TOFILE"}, Match::kWhole, &toFileWrapper},
      {13, {"PRINT"}, Match::kWhole, &printWrapper},
      {14, {"DESTROY"}, Match::kWhole, &destroyWrapper},
      {15, {"DELTREE"}, Match::kWhole, &deltreeWrapper},
      {16, {"DIR"}, Match::kWhole, &dirWrapper},
      {17, {"DIRHID"}, Match::kWhole, &dirHiddenWrapper},
      {18, {"DIRSYS"}, Match::kWhole, &dirSystemWrapper},
      {19, {"DISKCOPY"}, Match::kWhole, &diskcopyWrapper},
      {20, {"VERIFY"}, Match::kWhole, &verifyWrapper},
      {21, {"DISKSTATUS", "DSTAT"}, Match::kWhole, &diskStatusWrapper},
      {22, {"FORMAT"}, Match::kWhole, &formatWrapper},
      {23, {"QF"}, Match::kWhole, &quickFormatWrapper},
      {24, {"LABEL"}, Match::kWhole, &labelWrapper},
      {25, {"MEMORY", "MEM"}, Match::kWhole, &memoryWrapper},
      {26, {"VSMEM"}, Match::kWhole, &memoryReportWrapper},
      {27, {"VSMEM CLASS"}, Match::kWhole, &memoryClassWrapper},
      {28, {"VSMEM MODULE"}, Match::kWhole, &memoryModuleWrapper},
      {29, {"VSMEM DEBUG"}, Match::kWhole, &memoryDebugWrapper},
      {30, {"REN", "RENAME"}, Match::kWhole, &renameWrapper},
      {31, {"SORT"}, Match::kWhole, &sortWrapper},
      {32, {"SYS"}, Match::kWhole, &sysWrapper},
      {33, {"TYPE"}, Match::kWhole, &typeWrapper},
      {34, {"UNDELETE"}, Match::kWhole, &undeleteWrapper},
      {35, {"VER"}, Match::kWhole, &versionWrapper},
  };
  return kChain;
}

bool matches(const ChainRow& row, std::string_view line) {
  for (std::string_view trigger : row.triggers) {
    if (row.match == Match::kWhole ? line == trigger : line.substr(0, 2) == trigger) return true;
  }
  return false;
}

}  // namespace

Wrapper wrapperFor(std::string_view commandLine) {
  for (const ChainRow& row : chain()) {
    if (matches(row, commandLine)) return row.run;
  }
  return nullptr;
}

core::Step runWrapperChain(core::Shell& shell) {
  // No line a wrapper builds matches a later row, so the first match decides.
  if (Wrapper wrapper = wrapperFor(shell.commandLine)) {
    if (WrapperOutcome leave = wrapper(shell)) return *leave;
  }
  return core::writeHandoffBatch(shell, shell.commandLine);
}

core::Step homeScreen() { return core::Step{&core::showHomeScreen}; }

core::Step reportFailure(core::Shell& shell, const std::string& message) {
  console::Console& con = shell.con;
  con.closeAll();
  if (con.cursorColumn() != 1 || con.screen().cursorPastEnd()) con.printText("");
  con.printText(message);
  core::waitForAnyKey(shell);
  return homeScreen();
}

std::string ask(core::Shell& shell, std::string_view prompt, bool question) {
  return shell.con.inputText(prompt, question);
}

WrapperOutcome handOff(core::Shell& shell, std::string line) {
  shell.commandLine = std::move(line);
  return std::nullopt;
}

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

std::string firstCharacter(std::string_view text) { return std::string(text.substr(0, 1)); }

}  // namespace vex::commands
