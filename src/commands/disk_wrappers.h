// The directory, disk and system wrappers: DIR, DIRHID, DIRSYS, DISKCOPY, VERIFY, DISKSTATUS,
// FORMAT, QF, LABEL, MEM, the VSMEM reports and SYS. The line builders are pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/wrapper_chain.h"
#include "core/settings.h"

namespace vex::commands {

// Line builders, from the settings and the answers as typed.
std::string dirLine(const core::Settings& settings, std::string_view attributeSwitch);
// The DISKCOPY drive answer is taken only when it is a or b, in either case.
bool diskcopyDriveAccepted(std::string_view answer);
std::string diskcopyLine(std::string_view drive, std::string_view verifySwitch);
std::string compareLine(std::string_view first, std::string_view second,
                        std::string_view caseAnswer, std::string_view numbersAnswer);
// The drive to format: the first character, in upper case.
std::string formatDrive(std::string_view answer);
std::string formatLine(std::string_view drive, std::string_view quickAnswer,
                       std::string_view undoAnswer, std::string_view systemAnswer);
std::string quickFormatLine(std::string_view floppyName);
std::string labelLine(std::string_view answer);
std::string moduleReportLine(std::string_view moduleName);

struct SysAnswers {
  std::string choice;  // D, V or B
  std::string source;  // drive letters as typed
  std::string target;
  std::string startup;  // Y or N
};
// The lines SYS runs, in their order, after the defaults and cuts of its answers.
std::vector<std::string> sysLines(const SysAnswers& answers);

// The wrappers.
WrapperOutcome dirWrapper(core::Shell& shell);
WrapperOutcome dirHiddenWrapper(core::Shell& shell);
WrapperOutcome dirSystemWrapper(core::Shell& shell);
WrapperOutcome diskcopyWrapper(core::Shell& shell);
WrapperOutcome verifyWrapper(core::Shell& shell);
WrapperOutcome diskStatusWrapper(core::Shell& shell);
WrapperOutcome formatWrapper(core::Shell& shell);
WrapperOutcome quickFormatWrapper(core::Shell& shell);
WrapperOutcome labelWrapper(core::Shell& shell);
WrapperOutcome memoryWrapper(core::Shell& shell);
WrapperOutcome memoryReportWrapper(core::Shell& shell);
WrapperOutcome memoryClassWrapper(core::Shell& shell);
WrapperOutcome memoryModuleWrapper(core::Shell& shell);
WrapperOutcome memoryDebugWrapper(core::Shell& shell);
WrapperOutcome sysWrapper(core::Shell& shell);

}  // namespace vex::commands
