// The MBR partition table of a hard-disk image: where its one FAT12/FAT16 partition starts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vex::dos::fat {

struct Partition {
  std::uint8_t type = 0;
  std::uint64_t firstSector = 0;
  std::uint64_t sectorCount = 0;
};

// The first FAT12/FAT16 partition (types 01, 04, 06, 0E) of a sector that holds a partition
// table, or nullopt (no 55 AA, an entry with a bad status byte, or no FAT partition).
std::optional<Partition> findFatPartition(std::span<const std::uint8_t> sector);

// A partition table with one active FAT partition from firstSector on.
void writePartitionTable(std::span<std::uint8_t> sector, const Partition& partition);

}  // namespace vex::dos::fat
