// 32-byte directory entries: 8.3 names as stored (11 bytes, blank-padded), attributes, times,
// first cluster and size; VFAT long-name entries recognised so that only DOS names are shown.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vex::dos::fat {

inline constexpr std::size_t kDirEntryBytes = 32;
inline constexpr std::uint8_t kAttrLongName = 0x0F;
inline constexpr std::uint8_t kAttrVolume = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kDeletedMark = 0xE5;

using ShortName = std::array<std::uint8_t, 11>;

struct FatDirEntry {
  ShortName name{};
  std::uint8_t attributes = 0;
  std::uint8_t caseFlags = 0;  // lower-case base (0x08) and extension (0x10), as others write
  std::uint8_t createTenths = 0;
  std::uint16_t createTime = 0;
  std::uint16_t createDate = 0;
  std::uint16_t accessDate = 0;
  std::uint16_t writeTime = 0;
  std::uint16_t writeDate = 0;
  std::uint16_t firstCluster = 0;
  std::uint32_t size = 0;
};

enum class SlotKind { kEnd, kFree, kLongName, kVolume, kEntry };

// What a 32-byte slot holds: the end mark (first byte 0), a deleted entry, a long-name part,
// the volume label or a file or folder entry.
SlotKind slotKind(std::span<const std::uint8_t> slot);
FatDirEntry parseDirEntry(std::span<const std::uint8_t> slot);
std::array<std::uint8_t, kDirEntryBytes> writeDirEntry(const FatDirEntry& entry);

// "README.TXT" from the stored name (an initial 05 stands for E5, as stored names keep E5
// free for the deleted mark).
std::string displayName(const ShortName& name);
// The stored form of a DOS name part, upper-cased, the base cut to 8 and the extension to 3
// characters as DOS cuts them; nullopt for ".", "..", an empty base, more than one dot or a
// character a short name cannot hold.
std::optional<ShortName> shortNameOf(std::string_view dosName);
// The 11-character volume label, blank-padded and upper-cased; nullopt when it holds a
// character a label cannot.
std::optional<ShortName> labelNameOf(std::string_view label);
std::string labelText(const ShortName& name);  // trailing blanks removed

// The checksum a long-name entry holds of the short name it belongs to.
std::uint8_t shortNameChecksum(const ShortName& name);

// DOS packed date and time from a host time in local time, and back.
struct DosTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
DosTime dosTimeOf(std::int64_t unixTime);
std::int64_t unixTimeOf(std::uint16_t date, std::uint16_t time);

}  // namespace vex::dos::fat
