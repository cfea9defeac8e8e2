// The security filter: one pure test of a command line against the restriction list of a
// security level, used for the typed line and for every line the shell runs or deletes for.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vex::core {

struct FilterContext {
  // The name of floppy drive 1, which the level-1 QF entry depends on.
  std::string floppy1Name;
  // Whether a DOS name is an existing folder (a DEL of a folder deletes all its files).
  std::function<bool(std::string_view)> isFolder;
};

// True when the line must be refused at this level. The line is tested as it stands and in
// its normal form: leading blanks dropped, runs of blanks as one, DOS aliases as the command
// they name; at level 1 a DEL of every file of a folder counts as DEL *.*, and at level 3 an
// unrestricted DOS prompt (COMMAND) is refused too.
bool isRefused(float securityLevel, std::string_view line, const FilterContext& context);

// The normal form of a command line (upper case is the caller's).
std::string normalForm(std::string_view line);

}  // namespace vex::core
