// Formatting an image: the boot sector for a size (the standard floppy formats, hard-disk
// sizes up to 2 GB), fresh FATs and root folder, and a quick form that keeps the geometry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dos/fs/fat/boot_sector.h"
#include "dos/fs/fat/image_file.h"

namespace vex::dos::fat {

inline constexpr std::uint64_t kLargestImageBytes = 2ull << 30;

struct FormatOptions {
  std::optional<std::uint64_t> sizeBytes;  // /F:size; else the image's own format or length
  bool quick = false;                      // keep the geometry, clear FATs and root only
  bool unconditional = false;              // /U: the data area is overwritten too
  std::string label;                       // empty for none
  std::optional<std::uint32_t> serial;     // else made from the time
};

struct FormatResult {
  BootSector boot;
  Layout layout;
};

// The boot sector of a volume of that many bytes, or nullopt for a size we cannot format
// (below 160 KB or above 2 GB).
std::optional<BootSector> bootSectorFor(std::uint64_t volumeBytes, std::uint32_t hiddenSectors);

// The serial number DOS makes from the date and time of the format.
std::uint32_t serialFor(std::int64_t hostTime);

// Formats the image in place (a partition table, if there is one, is kept and its partition
// formatted). Throws DosError: kBadFileName for a label that cannot be held, kNotReady for a
// size that cannot be formatted or a quick format of a disk without a usable format.
FormatResult formatImage(ImageFile& image, const FormatOptions& options, std::int64_t hostTime);

}  // namespace vex::dos::fat
