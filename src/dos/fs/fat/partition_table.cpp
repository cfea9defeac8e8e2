#include "dos/fs/fat/partition_table.h"

#include "dos/fs/fat/le_bytes.h"

namespace vex::dos::fat {

namespace {
constexpr std::size_t kTable = 446;

bool fatPartitionType(std::uint8_t t) { return t == 0x01 || t == 0x04 || t == 0x06 || t == 0x0E; }
}  // namespace

std::optional<Partition> findFatPartition(std::span<const std::uint8_t> s) {
  if (s.size() < 512 || s[510] != 0x55 || s[511] != 0xAA) return std::nullopt;
  for (int i = 0; i < 4; ++i) {
    std::size_t at = kTable + 16 * std::size_t(i);
    if (s[at] != 0x00 && s[at] != 0x80) return std::nullopt;
  }
  for (int i = 0; i < 4; ++i) {
    std::size_t at = kTable + 16 * std::size_t(i);
    Partition p{s[at + 4], get32(s, at + 8), get32(s, at + 12)};
    if (fatPartitionType(p.type) && p.firstSector > 0 && p.sectorCount > 0) return p;
  }
  return std::nullopt;
}

void writePartitionTable(std::span<std::uint8_t> s, const Partition& p) {
  for (std::size_t i = kTable; i < 510; ++i) s[i] = 0;
  s[kTable] = 0x80;
  // CHS fields say "use LBA" (the largest value), as for disks past 8 GB.
  s[kTable + 1] = 0xFE;
  s[kTable + 2] = 0xFF;
  s[kTable + 3] = 0xFF;
  s[kTable + 4] = p.type;
  s[kTable + 5] = 0xFE;
  s[kTable + 6] = 0xFF;
  s[kTable + 7] = 0xFF;
  put32(s, kTable + 8, std::uint32_t(p.firstSector));
  put32(s, kTable + 12, std::uint32_t(p.sectorCount));
  s[510] = 0x55;
  s[511] = 0xAA;
}

}  // namespace vex::dos::fat
