// What COPY and MOVE share beside the file layer's own copying: writing bytes in full and
// the read-back check of COPY /V.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fs/file_system.h"

namespace vex::dos::builtins {

namespace fs = std::filesystem;

using FileDescriptor = UniqueFd;

void writeAll(int fd, std::string_view bytes);

// One piece of what a target should hold: a host file's content or a text.
struct CopiedPart {
  DosPath file;
  std::string text;
  bool isText = false;
  bool toCtrlZ = false;  // the file's content up to its first Ctrl-Z
};

// Flushes fd to the disk, drops it from the cache and reads it back from its start,
// comparing with the parts in order. True when every byte matches and nothing is left over.
bool readBackMatches(const FileSystem& files, int fd, const std::vector<CopiedPart>& parts);

}  // namespace vex::dos::builtins
