// SYS and FORMAT /S: the system's files put on a volume as DOS keeps them, first in the
// root and marked read-only, hidden and system (the command interpreter stays plain).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/fs/fat/fat_volume.h"

namespace vex::dos::fat {

struct SystemFile {
  std::string name;  // "IO.SYS"
  std::vector<std::uint8_t> content;
  bool hidden = true;  // false for the command interpreter
};

// Writes (or replaces) each file in the root and sets its attributes, then flushes. Files
// already there keep their place; refused with kDiskFull when they cannot all fit.
void writeSystemFiles(FatVolume& volume, const std::vector<SystemFile>& files);

}  // namespace vex::dos::fat
