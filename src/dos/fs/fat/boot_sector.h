// The boot sector's BIOS parameter block and the layout of a FAT12/FAT16 volume that follows
// from it, parsed and written by pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vex::dos::fat {

enum class FatType { kFat12, kFat16 };

struct BootSector {
  std::array<std::uint8_t, 3> jump{0xEB, 0x3C, 0x90};
  std::string oemName = "VEX3.0  ";  // 8 bytes
  std::uint16_t bytesPerSector = 512;
  std::uint8_t sectorsPerCluster = 1;
  std::uint16_t reservedSectors = 1;
  std::uint8_t fatCount = 2;
  std::uint16_t rootEntries = 224;
  std::uint32_t totalSectors = 0;  // from the 16-bit field, or the 32-bit one when that is 0
  std::uint8_t media = 0xF0;
  std::uint16_t sectorsPerFat = 0;
  std::uint16_t sectorsPerTrack = 18;
  std::uint16_t heads = 2;
  std::uint32_t hiddenSectors = 0;
  std::uint8_t driveNumber = 0;
  bool extended = true;  // the 0x29 signature: serial, label and type name are present
  std::uint32_t serial = 0;
  std::string label = "NO NAME    ";  // 11 bytes
  std::string typeName;               // "FAT12   " or "FAT16   "
};

// Where each region of a volume lies, in bytes from the start of the image file.
struct Layout {
  FatType type = FatType::kFat12;
  std::uint32_t bytesPerSector = 512;
  std::uint32_t bytesPerCluster = 512;
  std::uint64_t volumeOffset = 0;
  std::uint64_t volumeBytes = 0;
  std::uint64_t fatOffset = 0;
  std::uint32_t fatBytes = 0;  // one copy
  std::uint32_t fatCount = 2;
  std::uint64_t rootOffset = 0;
  std::uint32_t rootEntries = 0;
  std::uint64_t dataOffset = 0;
  std::uint32_t clusterCount = 0;  // data clusters, numbered 2 .. clusterCount + 1

  std::uint64_t clusterOffset(std::uint32_t cluster) const {
    return dataOffset + std::uint64_t(cluster - 2) * bytesPerCluster;
  }
  bool validCluster(std::uint32_t cluster) const {
    return cluster >= 2 && cluster < clusterCount + 2;
  }
};

inline constexpr std::size_t kSectorBytes = 512;  // the boot sector we parse and write

// nullopt when the sector is not a FAT boot sector (no BPB we can use).
std::optional<BootSector> parseBootSector(std::span<const std::uint8_t> sector);
// A whole 512-byte boot sector: BPB, a boot stub that says the disk is not bootable, 55 AA.
std::array<std::uint8_t, kSectorBytes> writeBootSector(const BootSector& boot);

// The layout of a volume at volumeOffset, or nullopt for sizes that are zero, absurd, leave
// no data clusters, need a FAT larger than the one given, or make a FAT32 volume.
std::optional<Layout> layoutOf(const BootSector& boot, std::uint64_t volumeOffset);

FatType fatTypeForClusters(std::uint32_t clusterCount);

}  // namespace vex::dos::fat
