// Formatting: floppy and hard-disk sizes that fsck.fat calls clean and mtools reads, a quick
// format that keeps the geometry, copying a disk, and the lock on an image.
#include "dos/fs/fat/fat_format.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "dos/fs/fat/disk_copy.h"
#include "dos/fs/fat/fat_volume.h"
#include "dos/fs/fat/system_files.h"
#include "fat_image_fixture.h"

namespace vex::dos::fat {
namespace {

using testing::bytesOf;
using testing::FatImageTest;
using testing::messageOf;
using testing::quoted;

constexpr std::int64_t kFormatTime = 1700000000;

class FatFormatTest : public FatImageTest {
 protected:
  std::unique_ptr<ImageFile> newImage(const std::string& name) {
    testing::writeHostFile(dir_ / name, {});
    return std::make_unique<ImageFile>(dir_ / name, ImageFile::Mode::kReadWrite, 'A');
  }
};

TEST_F(FatFormatTest, EverySizeFormatsCleanAndHoldsFiles) {
  struct Case {
    std::uint64_t kb;
    FatType type;
  };
  const Case cases[] = {
      {160, FatType::kFat12},   {180, FatType::kFat12},        {320, FatType::kFat12},
      {360, FatType::kFat12},   {720, FatType::kFat12},        {1200, FatType::kFat12},
      {1440, FatType::kFat12},  {2880, FatType::kFat12},       {10240, FatType::kFat12},
      {32768, FatType::kFat16}, {300 * 1024, FatType::kFat16}, {2048 * 1024, FatType::kFat16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kb);
    auto file = newImage("f.img");
    FormatOptions options;
    options.sizeBytes = c.kb * 1024;
    options.label = "fresh";
    options.serial = 0xCAFE0001;
    auto made = formatImage(*file, options, kFormatTime);
    EXPECT_EQ(made.layout.type, c.type);
    {
      FatVolume v(std::move(file));
      EXPECT_EQ(v.label(), "FRESH");
      v.makeFolder("\\SUB");
      v.writeFile("\\SUB\\A.TXT", bytesOf("formatted"));
    }
    expectClean(dir_ / "f.img");
    auto label = testing::runTool("mlabel -s -i " + quoted(dir_ / "f.img") + " ::").output;
    EXPECT_NE(label.find("FRESH"), std::string::npos) << label;
    EXPECT_EQ(testing::runTool("mtype -i " + quoted(dir_ / "f.img") + " ::SUB/A.TXT").output,
              "formatted");
    auto dir = mtools("mdir", dir_ / "f.img", "::").output;
    EXPECT_NE(dir.find("CAFE-0001"), std::string::npos) << dir;
  }
}

TEST_F(FatFormatTest, WithoutASizeTheImagesOwnFormatIsKeptAndQuickFormatEmptiesIt) {
  auto image = makeImage("disk.img", "-F 12 -s 2", 1440);  // a cluster size DOS would not pick
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    v.writeFile("\\OLD.TXT", bytesOf("old"));
  }
  {
    ImageFile f(image, ImageFile::Mode::kReadWrite, 'A');
    FormatOptions quick;
    quick.quick = true;
    auto made = formatImage(f, quick, kFormatTime);
    EXPECT_EQ(made.boot.sectorsPerCluster, 2);  // quick keeps the geometry
  }
  expectClean(image);
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    EXPECT_TRUE(v.list("\\").empty());
    EXPECT_EQ(v.freeSpace().freeClusters, v.layout().clusterCount);
  }
  {
    ImageFile f(image, ImageFile::Mode::kReadWrite, 'A');
    auto made = formatImage(f, {}, kFormatTime);
    EXPECT_EQ(made.boot.sectorsPerCluster, 1);  // a full format makes DOS's 1.44 MB format
    EXPECT_EQ(made.boot.totalSectors, 2880u);
  }
  expectClean(image);
}

TEST_F(FatFormatTest, AMountedVolumeFormatsInPlaceAndOnlyUnconditionalOverwritesData) {
  auto image = makeImage("disk.img", "-F 12", 720);
  auto secret = bytesOf("SECRET-CONTENT-1234");
  auto contains = [&](const std::vector<std::uint8_t>& all) {
    return std::search(all.begin(), all.end(), secret.begin(), secret.end()) != all.end();
  };
  FatVolume v(image, ImageFile::Mode::kReadWrite, 'A', [] { return kFormatTime; });
  v.writeFile("\\S.TXT", secret);
  v.flush();
  FormatOptions full;
  full.label = "NEW";
  v.format(full);
  EXPECT_TRUE(v.list("\\").empty());
  EXPECT_EQ(v.label(), "NEW");
  EXPECT_TRUE(contains(testing::readHostFile(image)));  // like DOS, a format keeps the data area
  FormatOptions wipe;
  wipe.unconditional = true;
  v.format(wipe);
  EXPECT_FALSE(contains(testing::readHostFile(image)));
  v.writeFile("\\AFTER.TXT", bytesOf("x"));
  v.flush();
  expectClean(image);
}

TEST_F(FatFormatTest, SystemFilesGoFirstMarkedAndReplaceTheirOlderSelves) {
  auto image = makeImage("disk.img", "-F 12", 360);
  std::vector<SystemFile> files = {{"IO.SYS", testing::patterned(4000, 1), true},
                                   {"MSDOS.SYS", testing::patterned(9000, 2), true},
                                   {"COMMAND.COM", testing::patterned(3000, 3), false}};
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    writeSystemFiles(v, files);
    files[1].content = testing::patterned(12000, 4);  // a newer system over the old one
    writeSystemFiles(v, files);
    auto root = v.list("\\");
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0].name, "IO.SYS");
    EXPECT_EQ(root[0].attributes & 0x07, 0x07);
    EXPECT_EQ(root[2].attributes & 0x07, 0);
    EXPECT_EQ(v.readFile("\\MSDOS.SYS"), files[1].content);
    std::vector<SystemFile> huge = {{"BIG.SYS", testing::patterned(400000, 5), true}};
    EXPECT_EQ(testing::errorOf([&] { writeSystemFiles(v, huge); }), DosErrc::kDiskFull);
    v.rename("\\io.sys", "\\IO.SYS");  // its own name in another case: left as it is
  }
  expectClean(image);
  auto attrs = mtools("mattrib", image, "::IO.SYS").output;
  EXPECT_NE(attrs.find("SHR"), std::string::npos) << attrs;
}

TEST_F(FatFormatTest, UnformattableRequestsAreRefused) {
  auto file = newImage("f.img");
  FormatOptions quick;
  quick.quick = true;
  EXPECT_EQ(messageOf([&] { formatImage(*file, quick, kFormatTime); }), "Invalid existing format.");
  FormatOptions tiny;
  tiny.sizeBytes = 1000;
  EXPECT_NE(messageOf([&] { formatImage(*file, tiny, kFormatTime); }), "");
  FormatOptions badLabel;
  badLabel.sizeBytes = 1440 * 1024;
  badLabel.label = "A*B";
  EXPECT_EQ(testing::errorOf([&] { formatImage(*file, badLabel, kFormatTime); }),
            DosErrc::kBadFileName);
  EXPECT_EQ(file->size(), 0u);  // nothing written for a refusal
}

TEST_F(FatFormatTest, DiskCopyMakesAnIdenticalDiskAndRefusesAnotherFormat) {
  auto a = makeImage("a.img", "-F 12", 1440);
  ASSERT_EQ(mtools("mmd", a, "::X").status, 0);
  auto b = makeImage("b.img", "-F 12 -n OTHER", 1440);
  auto c = makeImage("c.img", "-F 12", 720);
  {
    ImageFile src(a, ImageFile::Mode::kReadOnly, 'A');
    ImageFile dst(b, ImageFile::Mode::kReadWrite, 'B');
    copyImage(src, dst);
    ImageFile other(c, ImageFile::Mode::kReadWrite, 'C');
    EXPECT_NE(messageOf([&] { copyImage(src, other); }).find("not compatible"), std::string::npos);
  }
  EXPECT_EQ(testing::readHostFile(a), testing::readHostFile(b));
}

TEST_F(FatFormatTest, ASecondOpenOfTheSameImageIsRefusedUntilTheFirstCloses) {
  auto image = makeImage("disk.img", "-F 12", 360);
  {
    FatVolume first(image, ImageFile::Mode::kReadWrite, 'A');
    EXPECT_EQ(messageOf([&] { FatVolume second(image, ImageFile::Mode::kReadOnly, 'B'); }),
              "Drive B: is in use by another program");
    // Another process too: flock is held by the open file, not by this process's thread.
    auto r = testing::runTool("flock -n " + quoted(image) + " true");
    EXPECT_NE(r.status, 0);
  }
  FatVolume again(image, ImageFile::Mode::kReadWrite, 'A');
}

TEST_F(FatFormatTest, AReadOnlyImageReadsButRefusesEveryWrite) {
  auto image = makeImage("disk.img", "-F 12", 360);
  ASSERT_EQ(mtools("mmd", image, "::D").status, 0);
  testing::stdfs::permissions(image, testing::stdfs::perms::owner_read);
  auto before = testing::readHostFile(image);
  {
    FatVolume v(image, ImageFile::Mode::kAsTheFileAllows, 'A');
    EXPECT_TRUE(v.readOnly());  // for root as well
    FatVolume* vp = &v;
    EXPECT_EQ(v.list("\\").size(), 1u);
    EXPECT_EQ(messageOf([&] { vp->writeFile("\\A", bytesOf("x")); }),
              "Write protect error writing drive A");
    EXPECT_EQ(messageOf([&] { vp->makeFolder("\\E"); }), "Write protect error writing drive A");
    EXPECT_EQ(messageOf([&] { vp->setLabel("X"); }), "Write protect error writing drive A");
  }
  EXPECT_EQ(testing::readHostFile(image), before);
}

TEST_F(FatFormatTest, AnImageOpenedReadOnlyRefusesWritesEvenForRoot) {
  auto image = makeImage("disk.img", "-F 12", 360);
  auto before = testing::readHostFile(image);
  {
    FatVolume v(image, ImageFile::Mode::kReadOnly, 'A');
    EXPECT_EQ(messageOf([&] { v.deleteFile("\\X"); }), "Write protect error writing drive A");
  }
  EXPECT_EQ(testing::readHostFile(image), before);
}

}  // namespace
}  // namespace vex::dos::fat
