// The on-disk structures on their own: FAT12 packing, 8.3 names, boot sectors and layouts.
#include <gtest/gtest.h>

#include "dos/fs/fat/boot_sector.h"
#include "dos/fs/fat/dir_entry.h"
#include "dos/fs/fat/fat_format.h"
#include "dos/fs/fat/fat_table.h"
#include "dos/fs/fat/partition_table.h"

namespace vex::dos::fat {
namespace {

TEST(FatTableTest, Fat12NeighboursShareBytesWithoutDisturbingEachOther) {
  FatTable t(FatType::kFat12, 100, std::vector<std::uint8_t>(153, 0));
  std::vector<std::uint32_t> values;
  for (std::uint32_t c = 0; c < 102; ++c) values.push_back((c * 0x9E5u + 7) & 0xFFF);
  for (std::uint32_t c = 0; c < 102; ++c) t.set(c, values[c]);
  for (std::uint32_t c = 0; c < 102; ++c) EXPECT_EQ(t.get(c), values[c]) << c;
  t.set(10, 0);
  t.set(11, 0);
  t.set(11, 0);  // already free: counted once
  t.set(12, 0);
  t.set(12, 5);
  std::uint32_t free = 0;
  for (std::uint32_t c = 2; c < 102; ++c) free += t.get(c) == 0;
  EXPECT_GE(free, 2u);
  EXPECT_EQ(t.freeCount(), free);  // kept as entries change
  EXPECT_EQ(FatTable(FatType::kFat12, 100, t.bytes()).freeCount(), free);
  // Entries 2 and 3 pack into bytes 3..5 as low nibble first.
  t.set(2, 0xABC);
  t.set(3, 0x123);
  EXPECT_EQ(t.bytes()[3], 0xBC);
  EXPECT_EQ(t.bytes()[4], 0x3A);
  EXPECT_EQ(t.bytes()[5], 0x12);
}

TEST(FatTableTest, ChainsThatLoopLeaveOrReachFreeClustersAreRefused) {
  FatTable t(FatType::kFat16, 10, std::vector<std::uint8_t>(24, 0));
  t.set(2, 3);
  t.set(3, 0xFFFF);
  EXPECT_EQ(t.chain(2), (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(t.chain(0), std::vector<std::uint32_t>{});
  t.set(4, 5);
  t.set(5, 4);  // loop
  EXPECT_FALSE(t.chain(4));
  t.set(6, 7);  // into a free cluster
  EXPECT_FALSE(t.chain(6));
  t.set(8, 500);  // past the end
  EXPECT_FALSE(t.chain(8));
  EXPECT_FALSE(t.chain(1));
  EXPECT_FALSE(t.chain(12));
  t.set(9, 0xFFF7);  // bad cluster inside a chain
  t.set(10, 9);
  EXPECT_FALSE(t.chain(10));
}

TEST(ShortNameTest, DosNamesToStoredFormAndBack) {
  struct Case {
    const char* name;
    const char* stored;  // nullptr: refused
    const char* shown;
  };
  const Case cases[] = {
      {"readme.txt", "README  TXT", "README.TXT"},
      {"A", "A          ", "A"},
      {"LONGFILENAME.TEXT", "LONGFILETEX", "LONGFILE.TEX"},  // DOS cuts both fields
      {"NOEXT.", "NOEXT      ", "NOEXT"},
      {"\xE5X.TXT", "\x05X      TXT", "\xE5X.TXT"},
      {".", nullptr, ""},
      {"..", nullptr, ""},
      {"", nullptr, ""},
      {".TXT", nullptr, ""},
      {"A.B.C", nullptr, ""},
      {"A B.TXT", nullptr, ""},
      {"A*.TXT", nullptr, ""},
      {"A+B", nullptr, ""},
      {"TAB\t", nullptr, ""},
  };
  for (const Case& c : cases) {
    auto n = shortNameOf(c.name);
    if (!c.stored) {
      EXPECT_FALSE(n) << c.name;
      continue;
    }
    ASSERT_TRUE(n) << c.name;
    EXPECT_EQ(std::string(n->begin(), n->end()), c.stored) << c.name;
    EXPECT_EQ(displayName(*n), c.shown) << c.name;
  }
}

TEST(ShortNameTest, LabelsAllowInnerBlanksButNoPunctuation) {
  EXPECT_EQ(labelText(*labelNameOf("my disk")), "MY DISK");
  EXPECT_FALSE(labelNameOf("TWELVE CHARS"));
  EXPECT_FALSE(labelNameOf("A.B"));
  EXPECT_FALSE(labelNameOf(" LEADING"));
  EXPECT_FALSE(labelNameOf("A(B)"));
}

TEST(ShortNameTest, ChecksumMatchesTheLongNameRule) {
  ShortName n = *shortNameOf("LONGFI~1.TXT");
  std::uint8_t sum = 0;
  for (std::uint8_t c : n) sum = std::uint8_t(((sum & 1) ? 0x80 : 0) + (sum >> 1) + c);
  EXPECT_EQ(shortNameChecksum(n), sum);
}

TEST(DosTimeTest, RoundTripsToTwoSecondsAndClampsToTheDosEpoch) {
  std::int64_t t = unixTimeOf(std::uint16_t(((2024 - 1980) << 9) | (6 << 5) | 15),
                              std::uint16_t((13 << 11) | (45 << 5) | 10));
  DosTime d = dosTimeOf(t);
  EXPECT_EQ(d.date, std::uint16_t(((2024 - 1980) << 9) | (6 << 5) | 15));
  EXPECT_EQ(d.time, std::uint16_t((13 << 11) | (45 << 5) | 10));
  EXPECT_EQ(dosTimeOf(0).date >> 9, 0);  // 1970 is before DOS's 1980
}

TEST(BootSectorTest, WrittenSectorParsesBackWithTheSameLayout) {
  for (std::uint64_t kb : {160ull, 360ull, 720ull, 1440ull, 2880ull, 10240ull, 65536ull,
                           512ull * 1024, 2048ull * 1024}) {
    auto boot = bootSectorFor(kb * 1024, 0);
    ASSERT_TRUE(boot) << kb;
    boot->serial = 0x12345678;
    auto sector = writeBootSector(*boot);
    auto back = parseBootSector(sector);
    ASSERT_TRUE(back) << kb;
    EXPECT_EQ(back->totalSectors, boot->totalSectors);
    EXPECT_EQ(back->serial, 0x12345678u);
    auto layout = layoutOf(*back, 0);
    ASSERT_TRUE(layout) << kb;
    EXPECT_EQ(layout->type, kb < 16384 ? FatType::kFat12 : FatType::kFat16) << kb;
    EXPECT_EQ(layout->volumeBytes, kb * 1024);
  }
  EXPECT_FALSE(bootSectorFor(100 * 1024, 0));
  EXPECT_FALSE(bootSectorFor(3ull << 30, 0));
}

TEST(BootSectorTest, AbsurdFieldsGiveNoLayout) {
  BootSector good = *bootSectorFor(1440 * 1024, 0);
  struct Case {
    const char* what;
    void (*spoil)(BootSector&);
  };
  const Case cases[] = {
      {"no sectors", [](BootSector& b) { b.totalSectors = 0; }},
      {"no FAT", [](BootSector& b) { b.sectorsPerFat = 0; }},
      {"FAT too small", [](BootSector& b) { b.sectorsPerFat = 1; }},
      {"metadata fills the disk", [](BootSector& b) { b.reservedSectors = 3000; }},
      {"no root", [](BootSector& b) { b.rootEntries = 0; }},
      {"odd cluster size", [](BootSector& b) { b.sectorsPerCluster = 3; }},
      {"odd sector size", [](BootSector& b) { b.bytesPerSector = 700; }},
      {"FAT32-sized",
       [](BootSector& b) {
         b.totalSectors = 4000000;
         b.sectorsPerFat = 0xFFFF;
       }},
  };
  for (const Case& c : cases) {
    BootSector b = good;
    c.spoil(b);
    auto sector = writeBootSector(b);
    auto parsed = parseBootSector(sector);
    EXPECT_FALSE(parsed && layoutOf(*parsed, 0)) << c.what;
  }
}

TEST(PartitionTableTest, FindsTheFatPartitionAndIgnoresOtherSectors) {
  std::array<std::uint8_t, 512> s{};
  writePartitionTable(s, {0x06, 2048, 40960});
  auto p = findFatPartition(s);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->firstSector, 2048u);
  EXPECT_EQ(p->sectorCount, 40960u);
  s[446 + 4] = 0x83;  // a Linux partition is not ours
  EXPECT_FALSE(findFatPartition(s));
  auto boot = writeBootSector(*bootSectorFor(1440 * 1024, 0));
  EXPECT_FALSE(findFatPartition(boot));  // boot code in the table's place
}

}  // namespace
}  // namespace vex::dos::fat
