// The loader on its own: MZ headers, the process image it builds, and damaged files that
// must fail with a message rather than load something half made.
#include "dos/x86/loader.h"

#include <gtest/gtest.h>

#include <random>

#include "dos/x86/machine.h"

namespace vex::dos::x86 {
namespace {

std::string exeFile(std::uint16_t relocations, std::uint16_t minExtra, std::string image) {
  std::string h(0x20, '\0');
  auto put = [&](std::size_t at, std::uint16_t v) {
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>(v >> 8);
  };
  h.resize(0x20 + relocations * 4, '\0');
  // The header takes whole paragraphs.
  while (h.size() % 16 != 0) h.push_back('\0');
  const auto total = static_cast<std::uint32_t>(h.size() + image.size());
  h[0] = 'M';
  h[1] = 'Z';
  put(2, static_cast<std::uint16_t>(total % 512));
  put(4, static_cast<std::uint16_t>((total + 511) / 512));
  put(6, relocations);
  put(8, static_cast<std::uint16_t>(h.size() / 16));
  put(0x0A, minExtra);
  put(0x0C, 0xFFFF);
  put(0x0E, 0x0001);  // SS
  put(0x10, 0x0080);  // SP
  put(0x14, 0x0002);  // IP
  put(0x16, 0x0000);  // CS
  put(0x18, 0x20);
  for (std::uint16_t i = 0; i < relocations; ++i)
    put(0x20 + i * 4u, static_cast<std::uint16_t>(i * 2));
  return h + image;
}

TEST(LoaderTest, ExeIsRelocatedAndStartsWhereItsHeaderSays) {
  Memory memory;
  MemoryArena arena(memory, 0x100, 0xA000);
  Environment environment;
  environment.set("PATH", "C:\\");
  // Two words to relocate, then code.
  const std::string image = std::string("\x10\x00\x20\x00", 4) + std::string(28, '\x90');
  const LoadedProgram p = loadProgram(memory, arena, exeFile(2, 0x10, image), true, "C:\\T.EXE",
                                      " args", environment, 0, 0);
  const auto loadSegment = static_cast<std::uint16_t>(p.psp + 0x10);
  EXPECT_EQ(memory.word(linear(loadSegment, 0)), 0x10 + loadSegment);
  EXPECT_EQ(memory.word(linear(loadSegment, 2)), 0x20 + loadSegment);
  EXPECT_EQ(p.registers.cs, loadSegment);
  EXPECT_EQ(p.registers.ip, 2);
  EXPECT_EQ(p.registers.ss, loadSegment + 1);
  EXPECT_EQ(p.registers.sp, 0x80);
  EXPECT_EQ(p.registers.ds, p.psp);
  EXPECT_EQ(p.registers.es, p.psp);
  // The PSP: INT 20h, the tail, the environment with the program's path.
  EXPECT_EQ(memory.word(linear(p.psp, 0)), 0x20CD);
  EXPECT_EQ(memory.read(linear(p.psp, 0x80), 7), std::string("\x05 args\r", 7));
  const std::uint16_t env = memory.word(linear(p.psp, 0x2C));
  EXPECT_EQ(memory.read(linear(env, 0), 19), std::string("PATH=C:\\\0\0\x01\0C:\\T.EXE", 19));
  EXPECT_TRUE(arena.intact());
}

TEST(LoaderTest, ComGetsAllMemoryAndAStackWithAZeroWord) {
  Memory memory;
  MemoryArena arena(memory, 0x100, 0xA000);
  const LoadedProgram p =
      loadProgram(memory, arena, std::string("\xCD\x20", 2), false, "C:\\T.COM", "", {}, 0, 0);
  EXPECT_EQ(p.registers.cs, p.psp);
  EXPECT_EQ(p.registers.ip, 0x100);
  EXPECT_EQ(p.registers.sp, 0xFFFE);
  EXPECT_EQ(memory.word(linear(p.psp, 0xFFFE)), 0);
  EXPECT_EQ(memory.word(linear(p.psp, 0x100)), 0x20CD);
  EXPECT_EQ(arena.largestFree(), 0);
  EXPECT_EQ(memory.word(linear(p.psp, 2)), 0xA000);  // the end of its memory
}

TEST(LoaderTest, DamagedHeadersNeverLoadAndNeverHarmTheArena) {
  // Random damage to a good header: each file either loads whole, with its entry point in
  // memory, or fails with a message; the arena's chain stays whole either way.
  const std::string good = exeFile(2, 0x10, std::string(64, '\x90'));
  std::mt19937 random(19);
  int loaded = 0, refused = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string file = good;
    const int damage = 1 + static_cast<int>(random() % 4);
    for (int d = 0; d < damage; ++d) {
      file[random() % 0x28] = static_cast<char>(random());
    }
    if (random() % 5 == 0) file.resize(random() % file.size());
    Memory memory;
    MemoryArena arena(memory, 0x100, 0xA000);
    try {
      const LoadedProgram p =
          loadProgram(memory, arena, file, isMzExecutable(file), "C:\\X.EXE", "", {}, 0, 0);
      ++loaded;
      EXPECT_LT(linear(p.registers.cs, p.registers.ip), kConventionalEnd);
    } catch (const LoadError& e) {
      ++refused;
      EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_TRUE(arena.intact());
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vex::dos::x86
