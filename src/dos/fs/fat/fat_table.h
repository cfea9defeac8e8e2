// A file allocation table in memory: FAT12's packed 12-bit entries or FAT16's 16-bit ones,
// and cluster chains walked with every step checked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dos/fs/fat/boot_sector.h"

namespace vex::dos::fat {

inline constexpr std::uint32_t kFreeCluster = 0;

class FatTable {
 public:
  FatTable() = default;
  FatTable(FatType type, std::uint32_t clusterCount, std::vector<std::uint8_t> bytes);

  FatType type() const { return type_; }
  std::uint32_t clusterCount() const { return clusterCount_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  // Entries 0 .. clusterCount + 1; 0 for any entry past the table.
  std::uint32_t get(std::uint32_t cluster) const;
  void set(std::uint32_t cluster, std::uint32_t value);

  std::uint32_t endOfChain() const { return type_ == FatType::kFat12 ? 0xFFF : 0xFFFF; }
  bool isEnd(std::uint32_t value) const {
    return value >= (type_ == FatType::kFat12 ? 0xFF8u : 0xFFF8u);
  }
  bool isBad(std::uint32_t value) const {
    return value == (type_ == FatType::kFat12 ? 0xFF7u : 0xFFF7u);
  }
  bool validCluster(std::uint32_t c) const { return c >= 2 && c < clusterCount_ + 2; }
  std::uint32_t freeCount() const { return freeCount_; }  // kept by set()

  // The chain from first, or nullopt when it leaves the volume, reaches a free or bad
  // cluster, or loops. A first cluster of 0 is the empty chain.
  std::optional<std::vector<std::uint32_t>> chain(std::uint32_t first) const;

 private:
  FatType type_ = FatType::kFat12;
  std::uint32_t clusterCount_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::uint32_t freeCount_ = 0;
};

}  // namespace vex::dos::fat
