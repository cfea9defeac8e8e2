// The file command wrappers: COPY, MOVE, DEL, CD/RD/MD, ATTRIB, DOS, COMBINE, ADDFILE,
// TELETYPE, TOFILE, PRINT, DESTROY, DELTREE, REN, SORT, TYPE and UNDELETE. The line builders
// are pure; the wrappers ask, build and either leave the line for the hand-off or do the work.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/wrapper_chain.h"

namespace vex::commands {

// Line builders, from the answers as typed.
std::string copyLine(std::string_view source, std::string_view target,
                     std::string_view verifySwitch);
std::string moveLine(std::string_view source, std::string_view target);
// A blank before each sign: "-A +R" gives " -A  +R".
std::string attribSwitches(std::string_view typed);
std::string attribLine(std::string_view files, std::string_view typedAttributes,
                       std::string_view allAnswer);
std::string combineLine(std::string_view first, std::string_view second, std::string_view target);
std::string addFileLine(std::string_view file, std::string_view target);
std::string toFileLine(std::string_view name);
std::string printLine(std::string_view name);
std::string deltreeLine(std::string_view tree);
std::string renameLine(std::string_view oldName, std::string_view newName);
std::string sortLine(std::string_view input, std::string_view output, std::string_view order,
                     float column);
std::string undeleteLine(std::string_view files);
// "y" or "Y", nothing longer.
bool confirmedYes(std::string_view answer);
// The argument typed behind CD, RD or MD (one blank dropped), or nullopt when the line is the
// two letters alone and the argument is asked for.
std::optional<std::string> directoryArgument(std::string_view commandLine);

// The wrappers.
WrapperOutcome copyWrapper(core::Shell& shell);
WrapperOutcome moveWrapper(core::Shell& shell);
WrapperOutcome deleteWrapper(core::Shell& shell);
WrapperOutcome changeDirectoryWrapper(core::Shell& shell);
WrapperOutcome removeDirectoryWrapper(core::Shell& shell);
WrapperOutcome makeDirectoryWrapper(core::Shell& shell);
WrapperOutcome attribWrapper(core::Shell& shell);
WrapperOutcome dosWrapper(core::Shell& shell);
WrapperOutcome combineWrapper(core::Shell& shell);
WrapperOutcome addFileWrapper(core::Shell& shell);
WrapperOutcome teletypeWrapper(core::Shell& shell);
WrapperOutcome toFileWrapper(core::Shell& shell);
WrapperOutcome printWrapper(core::Shell& shell);
WrapperOutcome destroyWrapper(core::Shell& shell);
WrapperOutcome deltreeWrapper(core::Shell& shell);
WrapperOutcome renameWrapper(core::Shell& shell);
WrapperOutcome sortWrapper(core::Shell& shell);
WrapperOutcome typeWrapper(core::Shell& shell);
WrapperOutcome undeleteWrapper(core::Shell& shell);

}  // namespace vex::commands
