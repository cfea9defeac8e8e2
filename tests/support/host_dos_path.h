// Tests set up drives on the host and then name what they made by its host path; the file
// layer takes DOS paths only. This maps one onto the other.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "dos/fs/file_system.h"

namespace vex::testing {

inline dos::DosPath dosPathOf(const dos::FileSystem& files, const std::filesystem::path& host) {
  const auto wanted = std::filesystem::weakly_canonical(host);
  for (char letter : files.drives()) {
    const auto relative = wanted.lexically_relative(files.hostRoot(letter));
    if (relative.empty() || *relative.begin() == "..") continue;
    dos::DosPath path;
    path.drive = letter;
    for (const auto& part : relative) {
      if (part != ".") path.parts.push_back(part.string());
    }
    return path;
  }
  throw std::invalid_argument("not inside a drive: " + host.string());
}

}  // namespace vex::testing
