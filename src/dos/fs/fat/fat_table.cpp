#include "dos/fs/fat/fat_table.h"

namespace vex::dos::fat {

FatTable::FatTable(FatType type, std::uint32_t clusterCount, std::vector<std::uint8_t> bytes)
    : type_(type), clusterCount_(clusterCount), bytes_(std::move(bytes)) {
  for (std::uint32_t c = 2; c < clusterCount_ + 2; ++c) freeCount_ += get(c) == kFreeCluster;
}

std::uint32_t FatTable::get(std::uint32_t n) const {
  if (type_ == FatType::kFat16) {
    std::size_t at = std::size_t(n) * 2;
    if (at + 1 >= bytes_.size()) return 0;
    return bytes_[at] | (std::uint32_t(bytes_[at + 1]) << 8);
  }
  std::size_t at = std::size_t(n) + n / 2;
  if (at + 1 >= bytes_.size()) return 0;
  std::uint32_t word = bytes_[at] | (std::uint32_t(bytes_[at + 1]) << 8);
  return (n & 1) ? word >> 4 : word & 0xFFF;
}

void FatTable::set(std::uint32_t n, std::uint32_t value) {
  if (validCluster(n)) {
    bool wasFree = get(n) == kFreeCluster;
    bool nowFree = (value & (type_ == FatType::kFat12 ? 0xFFFu : 0xFFFFu)) == kFreeCluster;
    if (wasFree && !nowFree) --freeCount_;
    if (!wasFree && nowFree) ++freeCount_;
  }
  if (type_ == FatType::kFat16) {
    std::size_t at = std::size_t(n) * 2;
    if (at + 1 >= bytes_.size()) return;
    bytes_[at] = std::uint8_t(value);
    bytes_[at + 1] = std::uint8_t(value >> 8);
    return;
  }
  std::size_t at = std::size_t(n) + n / 2;
  if (at + 1 >= bytes_.size()) return;
  value &= 0xFFF;
  if (n & 1) {
    bytes_[at] = std::uint8_t((bytes_[at] & 0x0F) | ((value << 4) & 0xF0));
    bytes_[at + 1] = std::uint8_t(value >> 4);
  } else {
    bytes_[at] = std::uint8_t(value);
    bytes_[at + 1] = std::uint8_t((bytes_[at + 1] & 0xF0) | (value >> 8));
  }
}

std::optional<std::vector<std::uint32_t>> FatTable::chain(std::uint32_t first) const {
  std::vector<std::uint32_t> out;
  if (first == 0) return out;
  std::uint32_t c = first;
  // A chain can be no longer than the volume; a longer walk is a loop.
  while (true) {
    if (!validCluster(c) || out.size() >= clusterCount_) return std::nullopt;
    out.push_back(c);
    std::uint32_t next = get(c);
    if (isEnd(next)) return out;
    if (next == kFreeCluster || isBad(next)) return std::nullopt;
    c = next;
  }
}

}  // namespace vex::dos::fat
