// The one line that a first boot into a folder already holding files prints on standard
// error, so that nothing appears there without a word.
#pragma once

#include <optional>
#include <string>

#include "dos/fs/file_system.h"

namespace vex::app {

// Before the boot: what it will make in drive C:'s folder; nullopt for a later boot or an
// empty folder.
std::optional<std::string> firstBootAmongFiles(const dos::FileSystem& files);

}  // namespace vex::app
