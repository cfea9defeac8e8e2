// DOS's memory arena: a chain of memory control blocks over conventional memory, each with
// its owner and size in paragraphs. INT 21h AH=48h-4Ah and the loader allocate from it.
#pragma once

#include <cstdint>
#include <optional>

#include "dos/x86/memory.h"

namespace vex::dos::x86 {

namespace dos_error {
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kArenaTrashed = 7;
inline constexpr std::uint16_t kInsufficientMemory = 8;
inline constexpr std::uint16_t kInvalidBlock = 9;
inline constexpr std::uint16_t kBadEnvironment = 10;
inline constexpr std::uint16_t kBadFormat = 11;
inline constexpr std::uint16_t kInvalidAccess = 12;
inline constexpr std::uint16_t kInvalidDrive = 15;
inline constexpr std::uint16_t kCurrentDirectory = 16;
inline constexpr std::uint16_t kNoMoreFiles = 18;
inline constexpr std::uint16_t kWriteProtected = 19;
inline constexpr std::uint16_t kFileExists = 80;
}  // namespace dos_error

class MemoryArena {
 public:
  // The chain's first block and the paragraph after its end.
  MemoryArena(Memory& memory, std::uint16_t firstSegment, std::uint16_t endSegment);

  // A block of at least paragraphs for an owner: the segment behind its control block.
  // On failure the DOS error and, for lack of memory, the largest free block.
  struct Result {
    std::uint16_t segment = 0;
    std::uint16_t error = 0;
    std::uint16_t largest = 0;
  };
  Result allocate(std::uint16_t paragraphs, std::uint16_t owner);
  std::uint16_t free(std::uint16_t segment);  // 0 or the DOS error
  Result resize(std::uint16_t segment, std::uint16_t paragraphs);
  void freeOwnedBy(std::uint16_t owner);
  std::uint16_t largestFree() const;
  std::uint16_t sizeOf(std::uint16_t segment) const;
  void setOwner(std::uint16_t segment, std::uint16_t owner);
  // Whether the chain is whole: every block marked 'M' or 'Z' and the last one ends the arena.
  bool intact() const;

 private:
  std::uint32_t mcb(std::uint16_t blockSegment) const { return linear(blockSegment, 0); }
  std::optional<std::uint16_t> findBlock(std::uint16_t segment) const;
  void joinFreeBlocks();
  void makeBlock(std::uint16_t at, char type, std::uint16_t owner, std::uint16_t size);

  Memory& memory_;
  std::uint16_t first_;
  std::uint16_t end_;
};

}  // namespace vex::dos::x86
