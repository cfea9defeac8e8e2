// The command options (verify on copy, the way to the listing options) and the directory
// listing options (sort key and order, grouping, pages, format, compression ratio).
#pragma once

#include "core/shell.h"

namespace vex::setup {

core::Step CommandOptionsScreen(core::Shell& shell);
core::Step DirListOptionsScreen(core::Shell& shell);

}  // namespace vex::setup
