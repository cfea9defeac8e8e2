// The one answer to "does this DEL pattern take every file of a folder": DEL's own question
// before it deletes, the level-1 command rule of the interpreter and the shell's filter ask it.
#pragma once

#include <functional>
#include <string_view>

namespace vex::dos {

// True for a pattern whose last part matches every name of its folder ("*.*", "*", "*.",
// "????????.???", "*.???"), that names a folder by "." or "..", that ends at a drive or
// folder separator ("C:", "SUB\"), or that names an existing folder (isFolder, when given).
// Trailing blanks are ignored. Never throws.
bool meansEveryFile(std::string_view pattern,
                    const std::function<bool(std::string_view)>& isFolder = {});

}  // namespace vex::dos
