// A drive's volume label and serial number, as its drive keeps them. On a host folder the
// label lives in a small file at the root whose name holds a ':', so that no DOS name,
// listing or wildcard ever reaches it, and the serial number is derived from the folder's
// path, so it stays the same from run to run; a disk image keeps both in its boot sector.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dos/fs/file_system.h"

namespace vex::dos {

inline constexpr std::string_view kVolumeLabelFileName = ".vex:label";
inline constexpr std::size_t kMaxVolumeLabelLength = 11;

// At most 11 characters, none of them a control character or one of * ? / \ | . , ; : + =
// [ ] ( ) & ^ < > ". Blanks are allowed, as in DOS.
bool validVolumeLabel(std::string_view label);

// The drive's label in upper case; nullopt when it has none (or an unreadable one).
// Throws DosError (kInvalidDrive).
std::optional<std::string> volumeLabel(const FileSystem& files, char drive);
// Sets the label, upper-cased; an empty label removes it. Throws DosError: kBadFileName
// for a label validVolumeLabel refuses, kInvalidDrive, or the host's cause.
void setVolumeLabel(FileSystem& files, char drive, std::string_view label);

std::uint32_t volumeSerial(const FileSystem& files, char drive);
// "1A2B-3C4D".
std::string volumeSerialText(const FileSystem& files, char drive);

}  // namespace vex::dos
