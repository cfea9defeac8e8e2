#include "dos/x86/memory_arena.h"

#include <algorithm>

namespace vex::dos::x86 {

namespace {
constexpr std::uint32_t kType = 0, kOwner = 1, kSize = 3;
constexpr std::uint16_t kFree = 0;
constexpr int kMaxBlocks = 0xA000;  // a chain longer than conventional memory loops
}  // namespace

MemoryArena::MemoryArena(Memory& memory, std::uint16_t firstSegment, std::uint16_t endSegment)
    : memory_(memory), first_(firstSegment), end_(endSegment) {
  makeBlock(first_, 'Z', kFree, static_cast<std::uint16_t>(end_ - first_ - 1));
}

void MemoryArena::makeBlock(std::uint16_t at, char type, std::uint16_t owner, std::uint16_t size) {
  memory_.setByte(mcb(at) + kType, static_cast<std::uint8_t>(type));
  memory_.setWord(mcb(at) + kOwner, owner);
  memory_.setWord(mcb(at) + kSize, size);
}

bool MemoryArena::intact() const {
  std::uint32_t at = first_;
  for (int i = 0; i < kMaxBlocks; ++i) {
    const std::uint8_t type = memory_.byte(mcb(static_cast<std::uint16_t>(at)) + kType);
    if (type != 'M' && type != 'Z') return false;
    at += 1u + memory_.word(mcb(static_cast<std::uint16_t>(at)) + kSize);
    if (type == 'Z') return at == end_;
    if (at >= end_) return false;
  }
  return false;
}

std::optional<std::uint16_t> MemoryArena::findBlock(std::uint16_t segment) const {
  if (!intact()) return std::nullopt;
  std::uint32_t at = first_;
  while (at < end_) {
    const auto block = static_cast<std::uint16_t>(at);
    if (block + 1u == segment) return block;
    if (memory_.byte(mcb(block)) == 'Z') break;
    at += 1u + memory_.word(mcb(block) + kSize);
  }
  return std::nullopt;
}

void MemoryArena::joinFreeBlocks() {
  std::uint16_t at = first_;
  while (memory_.byte(mcb(at)) == 'M') {
    const auto next = static_cast<std::uint16_t>(at + 1 + memory_.word(mcb(at) + kSize));
    if (memory_.word(mcb(at) + kOwner) == kFree && memory_.word(mcb(next) + kOwner) == kFree) {
      const auto joined = static_cast<std::uint16_t>(memory_.word(mcb(at) + kSize) + 1 +
                                                     memory_.word(mcb(next) + kSize));
      makeBlock(at, static_cast<char>(memory_.byte(mcb(next))), kFree, joined);
    } else {
      at = next;
    }
  }
}

std::uint16_t MemoryArena::largestFree() const {
  if (!intact()) return 0;
  std::uint16_t largest = 0;
  std::uint16_t at = first_;
  while (true) {
    if (memory_.word(mcb(at) + kOwner) == kFree) {
      largest = std::max(largest, memory_.word(mcb(at) + kSize));
    }
    if (memory_.byte(mcb(at)) == 'Z') break;
    at = static_cast<std::uint16_t>(at + 1 + memory_.word(mcb(at) + kSize));
  }
  return largest;
}

MemoryArena::Result MemoryArena::allocate(std::uint16_t paragraphs, std::uint16_t owner) {
  if (!intact()) return {0, dos_error::kArenaTrashed, 0};
  std::uint16_t at = first_;
  while (true) {
    const char type = static_cast<char>(memory_.byte(mcb(at)));
    const std::uint16_t size = memory_.word(mcb(at) + kSize);
    if (memory_.word(mcb(at) + kOwner) == kFree && size >= paragraphs) {
      if (size > paragraphs) {
        const auto rest = static_cast<std::uint16_t>(at + 1 + paragraphs);
        makeBlock(rest, type, kFree, static_cast<std::uint16_t>(size - paragraphs - 1));
        makeBlock(at, 'M', owner, paragraphs);
      } else {
        makeBlock(at, type, owner, paragraphs);
      }
      return {static_cast<std::uint16_t>(at + 1), 0, 0};
    }
    if (type == 'Z') break;
    at = static_cast<std::uint16_t>(at + 1 + size);
  }
  return {0, dos_error::kInsufficientMemory, largestFree()};
}

std::uint16_t MemoryArena::free(std::uint16_t segment) {
  if (!intact()) return dos_error::kArenaTrashed;
  const auto block = findBlock(segment);
  if (!block) return dos_error::kInvalidBlock;
  memory_.setWord(mcb(*block) + kOwner, kFree);
  joinFreeBlocks();
  return 0;
}

MemoryArena::Result MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs) {
  if (!intact()) return {0, dos_error::kArenaTrashed, 0};
  const auto block = findBlock(segment);
  if (!block) return {0, dos_error::kInvalidBlock, 0};
  const std::uint16_t owner = memory_.word(mcb(*block) + kOwner);
  std::uint32_t available = memory_.word(mcb(*block) + kSize);
  const auto next = static_cast<std::uint16_t>(*block + 1 + available);
  const bool freeBehind =
      memory_.byte(mcb(*block)) == 'M' && memory_.word(mcb(next) + kOwner) == kFree;
  if (freeBehind) available += 1u + memory_.word(mcb(next) + kSize);
  if (paragraphs > available) {
    return {0, dos_error::kInsufficientMemory, static_cast<std::uint16_t>(available)};
  }
  if (freeBehind) {
    makeBlock(*block, static_cast<char>(memory_.byte(mcb(next))), owner,
              static_cast<std::uint16_t>(available));
  }
  const std::uint16_t size = memory_.word(mcb(*block) + kSize);
  const char type = static_cast<char>(memory_.byte(mcb(*block)));
  if (paragraphs < size) {
    const auto rest = static_cast<std::uint16_t>(*block + 1 + paragraphs);
    makeBlock(rest, type, kFree, static_cast<std::uint16_t>(size - paragraphs - 1));
    makeBlock(*block, 'M', owner, paragraphs);
    joinFreeBlocks();
  }
  return {segment, 0, 0};
}

void MemoryArena::freeOwnedBy(std::uint16_t owner) {
  if (!intact()) return;
  std::uint16_t at = first_;
  while (true) {
    if (memory_.word(mcb(at) + kOwner) == owner) memory_.setWord(mcb(at) + kOwner, kFree);
    if (memory_.byte(mcb(at)) == 'Z') break;
    at = static_cast<std::uint16_t>(at + 1 + memory_.word(mcb(at) + kSize));
  }
  joinFreeBlocks();
}

std::uint16_t MemoryArena::sizeOf(std::uint16_t segment) const {
  const auto block = findBlock(segment);
  return block ? memory_.word(mcb(*block) + kSize) : 0;
}

void MemoryArena::setOwner(std::uint16_t segment, std::uint16_t owner) {
  if (const auto block = findBlock(segment)) memory_.setWord(mcb(*block) + kOwner, owner);
}

}  // namespace vex::dos::x86
