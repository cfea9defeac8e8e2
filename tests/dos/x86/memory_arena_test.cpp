// The memory arena's chain of control blocks, and what it does with a chain a program broke.
#include "dos/x86/memory_arena.h"

#include <gtest/gtest.h>

namespace vex::dos::x86 {
namespace {

TEST(MemoryArenaTest, AllocatesSplitsAndJoinsBlocks) {
  Memory memory;
  MemoryArena arena(memory, 0x100, 0x1100);  // 0x1000 paragraphs with the first block's MCB
  EXPECT_EQ(arena.largestFree(), 0xFFF);
  const auto a = arena.allocate(0x100, 0x50);
  const auto b = arena.allocate(0x200, 0x50);
  ASSERT_EQ(a.error, 0);
  ASSERT_EQ(b.error, 0);
  EXPECT_EQ(a.segment, 0x101);
  EXPECT_EQ(b.segment, 0x202);
  EXPECT_EQ(arena.largestFree(), 0xFFF - 0x100 - 0x200 - 2);

  const auto tooMuch = arena.allocate(0xF000, 0x50);
  EXPECT_EQ(tooMuch.error, dos_error::kInsufficientMemory);
  EXPECT_EQ(tooMuch.largest, arena.largestFree());

  // Freeing both gives one block again, whatever the order.
  EXPECT_EQ(arena.free(a.segment), 0);
  EXPECT_EQ(arena.free(b.segment), 0);
  EXPECT_EQ(arena.largestFree(), 0xFFF);
  EXPECT_TRUE(arena.intact());
}

TEST(MemoryArenaTest, ResizeGrowsIntoTheFreeBlockBehindAndFailsWithoutChange) {
  Memory memory;
  MemoryArena arena(memory, 0x100, 0x1100);
  const auto a = arena.allocate(0x100, 0x50);
  const auto b = arena.allocate(0x100, 0x50);
  EXPECT_EQ(arena.resize(a.segment, 0x200).error, dos_error::kInsufficientMemory);
  EXPECT_EQ(arena.sizeOf(a.segment), 0x100);  // unchanged
  ASSERT_EQ(arena.free(b.segment), 0);
  EXPECT_EQ(arena.resize(a.segment, 0x200).error, 0);
  EXPECT_EQ(arena.sizeOf(a.segment), 0x200);
  const auto failed = arena.resize(a.segment, 0x2000);
  EXPECT_EQ(failed.error, dos_error::kInsufficientMemory);
  EXPECT_EQ(failed.largest, 0xFFF);  // the block and all that is free behind it
  EXPECT_EQ(arena.sizeOf(a.segment), 0x200);
  EXPECT_EQ(arena.resize(a.segment, 0x10).error, 0);
  EXPECT_EQ(arena.largestFree(), 0xFFF - 0x10 - 1);
}

TEST(MemoryArenaTest, FreesWhatAnEndedProgramOwned) {
  Memory memory;
  MemoryArena arena(memory, 0x100, 0x1100);
  arena.allocate(0x100, 0x60);
  const auto kept = arena.allocate(0x100, 0x70);
  arena.allocate(0x100, 0x60);
  arena.freeOwnedBy(0x60);
  EXPECT_EQ(arena.sizeOf(kept.segment), 0x100);
  EXPECT_EQ(arena.largestFree(), 0xFFF - 0x100 - 1 - 0x100 - 1);
}

TEST(MemoryArenaTest, InvalidBlocksAndABrokenChain) {
  Memory memory;
  MemoryArena arena(memory, 0x100, 0x1100);
  const auto a = arena.allocate(0x100, 0x50);
  EXPECT_EQ(arena.free(0x555), dos_error::kInvalidBlock);
  EXPECT_EQ(arena.resize(0x555, 1).error, dos_error::kInvalidBlock);
  // A program writes over a control block: every service says so and none loops.
  memory.setByte(linear(static_cast<std::uint16_t>(a.segment - 1), 0), 'X');
  EXPECT_FALSE(arena.intact());
  EXPECT_EQ(arena.allocate(1, 0x50).error, dos_error::kArenaTrashed);
  EXPECT_EQ(arena.free(a.segment), dos_error::kArenaTrashed);
  EXPECT_EQ(arena.largestFree(), 0);
  arena.freeOwnedBy(0x50);
  // Sizes that run in a circle or past the end are broken too.
  Memory other;
  MemoryArena looped(other, 0x100, 0x1100);
  other.setByte(linear(0x100, 0), 'M');
  other.setWord(linear(0x100, 3), 0xFFFF);
  EXPECT_FALSE(looped.intact());
}

}  // namespace
}  // namespace vex::dos::x86
