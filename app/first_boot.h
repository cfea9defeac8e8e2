// The shell's folder C:\VEX3 as a first boot installs it, and its repair on later boots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "dos/fs/file_system.h"

namespace vex::app {

// The first line of C:\VEX3\VEX30.EXE: the program registry knows the shell by it.
inline constexpr const char* kShellProgramName = "VEX30 SHELL PROGRAM";
inline constexpr const char* kLauncher = "C:\\VEX3\\VEX.BAT";

// First boot (no C:\VEX3): installs the launcher, the program file and the default settings.
// Later boots restore a missing launcher or program file and never touch the settings.
void installShellFolder(dos::FileSystem& files, const std::string& loginName);

// Which file C:\VEX3\END_do.bat is (inode and modification time), or nullopt when there is
// none: the batch is written by rename, so every hand-off gives it a new stamp.
std::optional<std::pair<std::uint64_t, std::int64_t>> handoffBatchStamp(dos::FileSystem& files);

}  // namespace vex::app
