// Reading images that mkfs.fat made and mtools filled: our listing and file contents agree
// with mdir and mcopy, long names show by their DOS names, and a partitioned disk mounts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "dos/fs/fat/fat_volume.h"
#include "dos/fs/fat/partition_table.h"
#include "fat_image_fixture.h"

namespace vex::dos::fat {
namespace {

using testing::FatImageTest;
using testing::patterned;
using testing::quoted;
using testing::readHostFile;
using testing::writeHostFile;

struct ImageKind {
  const char* options;
  unsigned sizeKb;
  FatType type;
};

// FAT12 and FAT16, floppy and hard-disk sizes, several cluster sizes.
const ImageKind kKinds[] = {
    {"-F 12", 360, FatType::kFat12},         {"-F 12", 1440, FatType::kFat12},
    {"-F 12 -s 4", 1440, FatType::kFat12},   {"-F 12 -s 8 -r 64", 4096, FatType::kFat12},
    {"-F 16", 16384, FatType::kFat16},       {"-F 16 -s 1", 8192, FatType::kFat16},
    {"-F 16 -s 16", 65536, FatType::kFat16}, {"-F 16 -S 1024 -s 2", 32768, FatType::kFat16},
};

class FatReadTest : public FatImageTest {
 protected:
  // Files of sizes around the cluster edges, a folder and a long name, put there by mcopy.
  void fill(const testing::stdfs::path& image, unsigned clusterBytes) {
    sizes_ = {0,     1, clusterBytes - 1, clusterBytes, clusterBytes + 1, 3 * clusterBytes + 17,
              100000};
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
      auto host = dir_ / ("f" + std::to_string(i));
      writeHostFile(host, patterned(sizes_[i], unsigned(i)));
      auto r = mtools("mcopy", image, quoted(host) + " ::FILE" + std::to_string(i) + ".BIN");
      ASSERT_EQ(r.status, 0) << r.output;
    }
    ASSERT_EQ(mtools("mmd", image, "::SUB ::SUB/DEEP").status, 0);
    writeHostFile(dir_ / "long", testing::bytesOf("long name\r\n"));
    auto r = mtools("mcopy", image, quoted(dir_ / "long") + " '::SUB/DEEP/A long name.text'");
    ASSERT_EQ(r.status, 0) << r.output;
  }
  std::vector<unsigned> sizes_;
};

TEST_F(FatReadTest, ListingAndContentsAgreeWithMtools) {
  for (const ImageKind& k : kKinds) {
    SCOPED_TRACE(std::string(k.options) + " " + std::to_string(k.sizeKb));
    auto image = makeImage("disk.img", k.options, k.sizeKb);
    unsigned clusterBytes;
    {
      FatVolume v(image, ImageFile::Mode::kReadOnly, 'A');
      clusterBytes = v.layout().bytesPerCluster;
      EXPECT_EQ(v.layout().type, k.type);
    }
    fill(image, clusterBytes);
    FatVolume v(image, ImageFile::Mode::kReadOnly, 'A');
    auto root = v.list("\\");
    std::set<std::string> names;
    for (const auto& f : root) names.insert(f.name);
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
      std::string name = "FILE" + std::to_string(i) + ".BIN";
      ASSERT_TRUE(names.count(name)) << name;
      auto info = v.stat("\\" + name);
      ASSERT_TRUE(info);
      EXPECT_EQ(info->size, sizes_[i]);
      EXPECT_EQ(v.readFile("\\" + name), patterned(sizes_[i], unsigned(i))) << name;
    }
    ASSERT_TRUE(names.count("SUB"));
    EXPECT_TRUE(v.stat("\\sub\\deep")->directory());
    // The long name shows by its DOS name, the one mdir prints beside it.
    auto deep = v.list("\\SUB\\DEEP");
    ASSERT_EQ(deep.size(), 1u);
    auto mdir = mtools("mdir", image, "-a ::SUB/DEEP");
    EXPECT_NE(mdir.output.find("ALONGN~1 TEX"), std::string::npos) << mdir.output;
    EXPECT_EQ(deep[0].name, "ALONGN~1.TEX");
    EXPECT_EQ(v.readFile("\\SUB\\DEEP\\ALONGN~1.TEX"), testing::bytesOf("long name\r\n"));
    auto free = v.freeSpace();
    std::string minfo = mtools("mdir", image, "::").output;
    std::erase(minfo, ' ');  // mdir groups the digits
    EXPECT_NE(minfo.find(std::to_string(free.freeBytes()) + "bytesfree"), std::string::npos)
        << minfo << free.freeBytes();
  }
}

TEST_F(FatReadTest, MissingNamesAndFoldersGiveTheirDosErrors) {
  auto image = makeImage("disk.img", "-F 12", 720);
  ASSERT_EQ(mtools("mmd", image, "::SUB").status, 0);
  FatVolume v(image, ImageFile::Mode::kReadOnly, 'A');
  auto code = [](auto f) { return testing::errorOf(f); };
  EXPECT_EQ(code([&] { v.readFile("\\NONE.TXT"); }), DosErrc::kFileNotFound);
  EXPECT_EQ(code([&] { v.readFile("\\NODIR\\A.TXT"); }), DosErrc::kPathNotFound);
  EXPECT_EQ(code([&] { v.readFile("\\SUB"); }), DosErrc::kAccessDenied);
  EXPECT_EQ(code([&] { v.list("\\NODIR"); }), DosErrc::kPathNotFound);
  EXPECT_FALSE(v.stat("\\NODIR\\X"));
  EXPECT_TRUE(v.stat("\\SUB\\..\\..\\SUB"));  // .. never climbs above the root
}

TEST_F(FatReadTest, AHardDiskImageWithAPartitionTableMounts) {
  auto image = dir_ / "hd.img";
  constexpr std::uint64_t kFirst = 63;
  constexpr std::uint64_t kSectors = 40960;
  {
    std::vector<std::uint8_t> mbr(512, 0);
    writePartitionTable(mbr, {0x06, kFirst, kSectors});
    writeHostFile(image, mbr);
    testing::stdfs::resize_file(image, (kFirst + kSectors) * 512);
  }
  auto r = testing::runTool("mkfs.fat --invariant -F 16 -h 63 --offset=63 " + quoted(image) + " " +
                            std::to_string(kSectors / 2));
  ASSERT_EQ(r.status, 0) << r.output;
  writeHostFile(dir_ / "x", testing::bytesOf("partitioned"));
  std::string at =
      quoted(testing::stdfs::path(image.string() + "@@" + std::to_string(kFirst * 512)));
  ASSERT_EQ(testing::runTool("mcopy -i " + at + " " + quoted(dir_ / "x") + " ::X.TXT").status, 0);
  FatVolume v(image, ImageFile::Mode::kReadWrite, 'C');
  EXPECT_EQ(v.layout().volumeOffset, kFirst * 512);
  EXPECT_EQ(v.readFile("\\X.TXT"), testing::bytesOf("partitioned"));
  v.writeFile("\\Y.TXT", testing::bytesOf("ours"));
  v.flush();
  r = testing::runTool("mtype -i " + at + " ::Y.TXT");
  EXPECT_EQ(r.output, "ours");
  // The partition table itself is left as it was.
  auto mbr = readHostFile(image);
  EXPECT_EQ(findFatPartition(std::span(mbr.data(), 512))->firstSector, kFirst);
}

}  // namespace
}  // namespace vex::dos::fat
