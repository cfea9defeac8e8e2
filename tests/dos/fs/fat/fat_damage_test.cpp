// Damaged images: a clear DOS error and never a crash, a hang or a write; CHKDSK's check
// finds each damage, and mending leaves an image fsck.fat calls clean.
#include <gtest/gtest.h>

#include <fstream>

#include "dos/fs/fat/fat_check.h"
#include "dos/fs/fat/fat_volume.h"
#include "dos/fs/fat/le_bytes.h"
#include "fat_image_fixture.h"

namespace vex::dos::fat {
namespace {

using testing::bytesOf;
using testing::FatImageTest;
using testing::messageOf;
using testing::patterned;
using testing::readHostFile;
using testing::writeHostFile;

constexpr const char* kGeneralFailure = "General failure reading drive A";

class FatDamageTest : public FatImageTest {
 protected:
  // A floppy with two files, a folder with a file and a folder inside.
  testing::stdfs::path healthy() {
    auto image = makeImage("disk.img", "-F 12", 720);
    {
      FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
      v.writeFile("\\A.BIN", patterned(5000, 1));
      v.writeFile("\\B.BIN", patterned(3000, 2));
      v.makeFolder("\\SUB");
      v.makeFolder("\\SUB\\INNER");
      v.writeFile("\\SUB\\C.TXT", bytesOf("c"));
    }
    return image;
  }

  struct Where {
    Layout layout;
    std::uint16_t firstCluster = 0;
    std::uint64_t slotOffset = 0;
  };
  // The layout, and the first cluster and slot of an entry in a folder.
  static Where where(const testing::stdfs::path& image, const std::string& folder,
                     const std::string& name) {
    FatVolume v(image, ImageFile::Mode::kReadOnly, 'A');
    Where w{v.layout(), 0, 0};
    DirRef dir = v.rootDir();
    if (!folder.empty()) dir = *v.subDir(v.stat(folder)->firstCluster);
    for (const FoundEntry& f : v.entries(dir)) {
      if (displayName(f.entry.name) == name) {
        w.firstCluster = f.entry.firstCluster;
        w.slotOffset = dir.slotOffset(f.slot);
      }
    }
    return w;
  }

  static void patchBytes(const testing::stdfs::path& image, std::uint64_t at,
                         const std::vector<std::uint8_t>& bytes) {
    std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(std::streamoff(at));
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Sets a FAT entry in every copy.
  static void patchFat(const testing::stdfs::path& image, const Layout& l, std::uint32_t cluster,
                       std::uint32_t value) {
    auto all = readHostFile(image);
    for (std::uint32_t copy = 0; copy < l.fatCount; ++copy) {
      std::uint64_t at = l.fatOffset + std::uint64_t(copy) * l.fatBytes;
      FatTable t(l.type, l.clusterCount,
                 std::vector<std::uint8_t>(all.begin() + std::ptrdiff_t(at),
                                           all.begin() + std::ptrdiff_t(at + l.fatBytes)));
      t.set(cluster, value);
      patchBytes(image, at, t.bytes());
    }
  }
  static void patchEntryCluster(const testing::stdfs::path& image, const Where& w,
                                std::uint16_t cluster) {
    patchBytes(image, w.slotOffset + 26, {std::uint8_t(cluster), std::uint8_t(cluster >> 8)});
  }
  static void patchEntrySize(const testing::stdfs::path& image, const Where& w,
                             std::uint32_t size) {
    std::vector<std::uint8_t> b(4);
    put32(b, 0, size);
    patchBytes(image, w.slotOffset + 28, b);
  }
};

TEST_F(FatDamageTest, UnusableImagesAreRefusedAtMountWithAGeneralFailure) {
  struct Case {
    const char* what;
    void (*spoil)(const testing::stdfs::path&);
  };
  const Case cases[] = {
      {"0 bytes", [](const testing::stdfs::path& p) { testing::stdfs::resize_file(p, 0); }},
      {"one sector", [](const testing::stdfs::path& p) { testing::stdfs::resize_file(p, 512); }},
      {"truncated", [](const testing::stdfs::path& p) { testing::stdfs::resize_file(p, 300000); }},
      {"zero boot sector",
       [](const testing::stdfs::path& p) {
         std::vector<std::uint8_t> zero(512, 0);
         zero[510] = 0x55;
         zero[511] = 0xAA;
         patchBytes(p, 0, zero);
       }},
      {"no sectors per cluster", [](const testing::stdfs::path& p) { patchBytes(p, 13, {0}); }},
      {"huge sector count",
       [](const testing::stdfs::path& p) {
         patchBytes(p, 19, {0, 0});
         patchBytes(p, 32, {0xFF, 0xFF, 0xFF, 0x7F});
       }},
      {"no FAT",
       [](const testing::stdfs::path& p) {
         patchBytes(p, 22, {0, 0});
       }},
      {"absurd root",
       [](const testing::stdfs::path& p) {
         patchBytes(p, 17, {0xFF, 0xFF});
       }},
  };
  for (const Case& c : cases) {
    auto image = healthy();
    c.spoil(image);
    auto before = readHostFile(image);
    EXPECT_EQ(messageOf([&] { FatVolume v(image, ImageFile::Mode::kReadWrite, 'A'); }),
              kGeneralFailure)
        << c.what;
    EXPECT_EQ(readHostFile(image), before) << c.what;
  }
  EXPECT_EQ(messageOf([&] { FatVolume v(dir_ / "none.img", ImageFile::Mode::kReadWrite, 'A'); }),
            "Not ready reading drive A");
}

TEST_F(FatDamageTest, DamagedChainsAndFoldersFailTheirReadsAndBlockEveryWrite) {
  struct Case {
    const char* what;
    std::function<void(const testing::stdfs::path&)> spoil;
    const char* failingRead;  // a file or folder whose reading fails
    const char* problem;      // what the check says
  };
  const Case cases[] = {
      {"FAT loop",
       [&](const testing::stdfs::path& p) {
         auto w = where(p, "", "A.BIN");
         patchFat(p, w.layout, w.firstCluster + 3u, w.firstCluster);
       },
       "\\A.BIN", "Invalid allocation unit, file truncated"},
      {"chain past the end",
       [&](const testing::stdfs::path& p) {
         auto w = where(p, "", "A.BIN");
         patchFat(p, w.layout, w.firstCluster + 1u, 0xFF0);
       },
       "\\A.BIN", "Invalid allocation unit, file truncated"},
      {"chain into a free cluster",
       [&](const testing::stdfs::path& p) {
         auto w = where(p, "", "B.BIN");
         patchFat(p, w.layout, w.firstCluster + 2u, 0);
       },
       "\\B.BIN", "Invalid allocation unit, file truncated"},
      {"size past the chain",
       [&](const testing::stdfs::path& p) { patchEntrySize(p, where(p, "", "B.BIN"), 900000); },
       "\\B.BIN", "Allocation error, size adjusted"},
      {"folder that points at itself",
       [&](const testing::stdfs::path& p) {
         patchEntryCluster(p, where(p, "\\SUB", "INNER"), where(p, "", "SUB").firstCluster);
       },
       nullptr, "Invalid sub-directory entry"},
      {"folder at cluster 0",
       [&](const testing::stdfs::path& p) { patchEntryCluster(p, where(p, "", "SUB"), 0); },
       "\\SUB", "Invalid sub-directory entry"},
      {"file outside the volume",
       [&](const testing::stdfs::path& p) { patchEntryCluster(p, where(p, "", "A.BIN"), 0xFF00); },
       "\\A.BIN", "Invalid allocation unit, file truncated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = healthy();
    c.spoil(image);
    auto before = readHostFile(image);
    {
      FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
      if (c.failingRead) {
        EXPECT_EQ(messageOf([&] {
                    if (v.stat(c.failingRead)->directory()) {
                      v.list(c.failingRead);
                    } else {
                      v.readFile(c.failingRead);
                    }
                  }),
                  kGeneralFailure);
      }
      // A folder that loops reads as the folder it points at, a finite listing each time.
      if (!c.failingRead) {
        EXPECT_EQ(v.list("\\SUB\\INNER\\INNER\\INNER").size(), v.list("\\SUB").size());
      }
      EXPECT_EQ(messageOf([&] { v.writeFile("\\NEW.TXT", bytesOf("x")); }), kGeneralFailure);
      EXPECT_EQ(messageOf([&] { v.deleteFile("\\B.BIN"); }), kGeneralFailure);
      auto check = checkVolume(v);
      ASSERT_FALSE(check.problems.empty());
      EXPECT_EQ(check.problems[0].what, c.problem);
    }
    EXPECT_EQ(readHostFile(image), before);
    EXPECT_NE(check(image).status, 0);  // the oracle sees the damage too
    {
      FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
      mendVolume(v);
      EXPECT_FALSE(checkVolume(v).damaged());
      v.writeFile("\\NEW.TXT", bytesOf("after the mend"));
    }
    expectClean(image);
  }
}

TEST_F(FatDamageTest, CrossLinkedFilesEachKeepTheirDataAfterTheMend) {
  auto image = healthy();
  auto a = where(image, "", "A.BIN");
  auto b = where(image, "", "B.BIN");
  // B's second cluster now leads into A's third: both files share A's tail.
  patchFat(image, a.layout, b.firstCluster, a.firstCluster + 2u);
  patchEntrySize(image, b, 4 * a.layout.bytesPerCluster - 100);  // its cluster and A's last 3
  std::vector<std::uint8_t> bWas;
  {
    FatVolume v(image, ImageFile::Mode::kReadOnly, 'A');
    bWas = v.readFile("\\B.BIN");
    auto check = checkVolume(v);
    ASSERT_EQ(check.crossLinks.size(), 1u);
    EXPECT_EQ(check.crossLinks[0].first, "\\A.BIN");
    EXPECT_EQ(check.crossLinks[0].second, "\\B.BIN");
    EXPECT_EQ(check.crossLinks[0].cluster, a.firstCluster + 2u);
    EXPECT_GT(check.lostClusters, 0u);  // B's own old tail
  }
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    mendVolume(v, {false});
    EXPECT_EQ(v.readFile("\\A.BIN"), patterned(5000, 1));
    EXPECT_EQ(v.readFile("\\B.BIN"), bWas);
    // A change to one no longer shows in the other.
    v.writeFile("\\A.BIN", bytesOf("replaced"));
    EXPECT_EQ(v.readFile("\\B.BIN"), bWas);
  }
  expectClean(image);
}

TEST_F(FatDamageTest, LostChainsBecomeCheckFilesInTheRoot) {
  auto image = healthy();
  auto w = where(image, "", "A.BIN");
  std::uint32_t first = w.layout.clusterCount - 5;
  patchFat(image, w.layout, first, first + 1);
  patchFat(image, w.layout, first + 1, 0xFFF);
  patchFat(image, w.layout, first + 3, 0xFFF);
  patchBytes(image, w.layout.clusterOffset(first), bytesOf("lost data"));
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    auto check = checkVolume(v);
    EXPECT_EQ(check.lostChains, 2u);
    EXPECT_EQ(check.lostClusters, 3u);
    EXPECT_FALSE(check.damaged());  // lost clusters alone do not stop writes
    mendVolume(v);
    auto chk = v.readFile("\\FILE0000.CHK");
    ASSERT_EQ(chk.size(), 2u * w.layout.bytesPerCluster);
    EXPECT_EQ(std::string(chk.begin(), chk.begin() + 9), "lost data");
    EXPECT_EQ(v.stat("\\FILE0001.CHK")->size, w.layout.bytesPerCluster);
    EXPECT_TRUE(checkVolume(v).clean());
  }
  expectClean(image);
}

TEST_F(FatDamageTest, MendingTwiceFindsNothingTheSecondTime) {
  struct Case {
    const char* what;
    std::function<void(const testing::stdfs::path&)> spoil;
  };
  const Case cases[] = {
      // Entries past an end mark are free: files made by the mend must not bring them back.
      {"end mark over the first root entry",
       [&](const testing::stdfs::path& p) {
         patchBytes(p, where(p, "", "A.BIN").layout.rootOffset, {0});
       }},
      // A folder that runs into a file's clusters: a copy would share again, so it ends.
      {"folder running into a file",
       [&](const testing::stdfs::path& p) {
         patchEntryCluster(p, where(p, "", "SUB"),
                           std::uint16_t(where(p, "", "A.BIN").firstCluster + 1));
       }},
      // A folder whose chain breaks still has the entries of its own clusters checked.
      {"broken folder chain over a bad entry",
       [&](const testing::stdfs::path& p) {
         auto sub = where(p, "", "SUB");
         auto inner = where(p, "\\SUB", "INNER");
         patchFat(p, sub.layout, sub.firstCluster, 0);
         patchBytes(p, inner.slotOffset + 26, {std::uint8_t(sub.firstCluster), 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = healthy();
    c.spoil(image);
    {
      FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
      mendVolume(v);
      auto again = checkVolume(v);
      EXPECT_TRUE(again.clean()) << again.problems.size() << " " << again.crossLinks.size();
    }
    expectClean(image);
  }
}

TEST_F(FatDamageTest, ChangesNotYetFlushedAreNeitherLostNorRecovered) {
  auto image = healthy();
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    v.deleteFile("\\A.BIN");  // its clusters are freed only once its entry is written
    EXPECT_EQ(checkVolume(v).lostClusters, 0u);
    auto found = mendVolume(v);
    EXPECT_EQ(found.lostClusters, 0u);
    EXPECT_FALSE(v.stat("\\FILE0000.CHK"));
  }
  expectClean(image);
}

TEST_F(FatDamageTest, ACleanVolumeChecksCleanWithItsCounts) {
  auto image = healthy();
  FatVolume v(image, ImageFile::Mode::kReadOnly, 'A');
  auto r = checkVolume(v);
  EXPECT_TRUE(r.clean());
  EXPECT_EQ(r.directories, 2u);
  EXPECT_EQ(r.files, 3u);
  EXPECT_EQ(r.hiddenFiles, 0u);
  EXPECT_EQ(r.fileBytes, (5u + 3u + 1u) * 1024u);  // 1 KB clusters
  EXPECT_EQ(r.freeClusters, v.freeSpace().freeClusters);
}

}  // namespace
}  // namespace vex::dos::fat
