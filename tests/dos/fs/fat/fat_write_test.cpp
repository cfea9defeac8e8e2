// Writing images: every change leaves an image that fsck.fat calls clean, and what we write
// reads back through mtools byte for byte (and what mtools writes, we read).
#include <gtest/gtest.h>

#include "dos/fs/fat/fat_volume.h"
#include "fat_image_fixture.h"

namespace vex::dos::fat {
namespace {

using testing::bytesOf;
using testing::errorOf;
using testing::FatImageTest;
using testing::patterned;
using testing::quoted;
using testing::readHostFile;

struct ImageKind {
  const char* options;
  unsigned sizeKb;
};

const ImageKind kKinds[] = {
    {"-F 12", 360},      {"-F 12", 1440},       {"-F 12 -s 4", 2880},
    {"-F 16", 16384},    {"-F 16 -s 8", 65536}, {"-F 16 -S 1024 -s 2", 32768},
    {"-F 12 -f 1", 720},
};

class FatWriteTest : public FatImageTest {
 protected:
  std::vector<std::uint8_t> mtype(const testing::stdfs::path& image, const std::string& name) {
    auto out = dir_ / "out";
    testing::stdfs::remove(out);
    auto r = mtools("mcopy", image, "'::" + name + "' " + quoted(out));
    EXPECT_EQ(r.status, 0) << name << ": " << r.output;
    return readHostFile(out);
  }
};

TEST_F(FatWriteTest, CreateReplaceAppendDeleteRenameAndFoldersStayCleanAndReadByMtools) {
  for (const ImageKind& k : kKinds) {
    SCOPED_TRACE(std::string(k.options) + " " + std::to_string(k.sizeKb));
    auto image = makeImage("disk.img", k.options, k.sizeKb);
    auto big = patterned(70000, 1);
    {
      FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
      v.writeFile("\\BIG.BIN", big);
      v.writeFile("\\EMPTY.TXT", {});
      v.writeFile("\\note.txt", bytesOf("first"));
      v.makeFolder("\\DOCS");
      v.makeFolder("\\DOCS\\OLD");
      v.writeFile("\\DOCS\\OLD\\A.TXT", bytesOf("in a folder"));
      v.flush();
    }
    expectClean(image);
    EXPECT_EQ(mtype(image, "BIG.BIN"), big);
    EXPECT_EQ(mtype(image, "NOTE.TXT"), bytesOf("first"));
    EXPECT_EQ(mtype(image, "DOCS/OLD/A.TXT"), bytesOf("in a folder"));
    EXPECT_EQ(mtype(image, "EMPTY.TXT").size(), 0u);
    {
      FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
      v.writeFile("\\BIG.BIN", bytesOf("now small"));  // replace, shrinking
      v.writeFile("\\NOTE.TXT", patterned(5000, 2));   // replace, growing
      v.appendFile("\\NOTE.TXT", bytesOf("tail"));
      v.appendFile("\\NEW.LOG", bytesOf("made by append"));
      v.rename("\\DOCS\\OLD\\A.TXT", "\\DOCS\\OLD\\B.TXT");
      v.rename("\\DOCS\\OLD\\B.TXT", "\\MOVED.TXT");
      v.rename("\\DOCS\\OLD", "\\DOCS\\NEWER");
      v.deleteFile("\\EMPTY.TXT");
      v.makeFolder("\\GONE");
      v.removeFolder("\\GONE");
      v.flush();
    }
    expectClean(image);
    EXPECT_EQ(mtype(image, "BIG.BIN"), bytesOf("now small"));
    auto note = patterned(5000, 2);
    note.insert(note.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(mtype(image, "NOTE.TXT"), note);
    EXPECT_EQ(mtype(image, "NEW.LOG"), bytesOf("made by append"));
    EXPECT_EQ(mtype(image, "MOVED.TXT"), bytesOf("in a folder"));
    auto listing = mtools("mdir", image, "-b -/ ::").output;
    EXPECT_NE(listing.find("::/DOCS/NEWER/"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("EMPTY"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("GONE"), std::string::npos) << listing;
  }
}

TEST_F(FatWriteTest, WhatMtoolsWritesWeReadAndReplace) {
  auto image = makeImage("disk.img", "-F 12", 1440);
  auto data = patterned(20000, 3);
  testing::writeHostFile(dir_ / "in", data);
  ASSERT_EQ(mtools("mcopy", image, quoted(dir_ / "in") + " '::A long file name.dat'").status, 0);
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    EXPECT_EQ(v.readFile("\\ALONGF~1.DAT"), data);
    // Renaming or deleting a long-named file takes its long-name parts with it.
    v.rename("\\ALONGF~1.DAT", "\\SHORT.DAT");
    v.flush();
  }
  expectClean(image);
  EXPECT_EQ(mtype(image, "SHORT.DAT"), data);
  ASSERT_EQ(mtools("mcopy", image, quoted(dir_ / "in") + " '::Another long name.dat'").status, 0);
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    v.deleteFile("\\ANOTHE~1.DAT");
  }
  expectClean(image);
  EXPECT_EQ(mtools("mdir", image, "::").output.find("Another"), std::string::npos);
}

TEST_F(FatWriteTest, FoldersGrowPastOneClusterAndShrinkBack) {
  auto image = makeImage("disk.img", "-F 12", 720);  // 1 KB clusters: 32 entries each
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    v.makeFolder("\\MANY");
    for (int i = 0; i < 100; ++i)
      v.writeFile("\\MANY\\F" + std::to_string(i) + ".TXT", bytesOf(std::to_string(i)));
    v.flush();
  }
  expectClean(image);
  EXPECT_EQ(mtype(image, "MANY/F99.TXT"), bytesOf("99"));
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    EXPECT_EQ(v.list("\\MANY").size(), 100u);
    EXPECT_EQ(errorOf([&] { v.removeFolder("\\MANY"); }), DosErrc::kDirectoryNotEmpty);
    for (int i = 0; i < 100; ++i) v.deleteFile("\\MANY\\F" + std::to_string(i) + ".TXT");
    v.removeFolder("\\MANY");
  }
  expectClean(image);
}

TEST_F(FatWriteTest, ClustersOfRemovedFoldersComeBackEmptyWhenReused) {
  auto image = makeImage("disk.img", "-F 12", 160);  // few clusters, so they go round
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    for (int round = 0; round < 400; ++round) {
      SCOPED_TRACE(round);
      v.makeFolder("\\D");
      ASSERT_TRUE(v.list("\\D").empty());
      v.writeFile("\\D\\F" + std::to_string(round % 3), bytesOf("x"));
      v.writeFile("\\PAD.BIN", patterned(std::size_t(round % 7) * 512, 1));
      ASSERT_EQ(v.list("\\D").size(), 1u);
      v.deleteFile("\\D\\F" + std::to_string(round % 3));
      v.removeFolder("\\D");
      if (round % 2) v.flush();
    }
  }
  expectClean(image);
}

TEST_F(FatWriteTest, RefusalsLeaveTheImageAsItWas) {
  auto image = makeImage("disk.img", "-F 12 -r 16", 360);
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    v.writeFile("\\RO.TXT", bytesOf("keep"));
    v.setAttributes("\\RO.TXT", 0x01);
    v.makeFolder("\\DIR");
    v.writeFile("\\DIR\\IN.TXT", bytesOf("inside"));
    v.flush();
  }
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    struct Case {
      const char* what;
      std::function<void()> op;
      DosErrc code;
    };
    const Case cases[] = {
        {"replace read-only", [&] { v.writeFile("\\RO.TXT", bytesOf("x")); },
         DosErrc::kAccessDenied},
        {"delete read-only", [&] { v.deleteFile("\\RO.TXT"); }, DosErrc::kAccessDenied},
        {"write over a folder", [&] { v.writeFile("\\DIR", bytesOf("x")); },
         DosErrc::kAccessDenied},
        {"delete a folder", [&] { v.deleteFile("\\DIR"); }, DosErrc::kAccessDenied},
        {"missing parent", [&] { v.writeFile("\\NO\\A.TXT", bytesOf("x")); },
         DosErrc::kPathNotFound},
        {"bad name", [&] { v.writeFile("\\A?.TXT", bytesOf("x")); }, DosErrc::kBadFileName},
        {"folder exists", [&] { v.makeFolder("\\DIR"); }, DosErrc::kFileExists},
        {"rename onto a name", [&] { v.rename("\\DIR", "\\RO.TXT"); }, DosErrc::kFileExists},
        {"move a folder", [&] { v.rename("\\DIR", "\\DIR\\IN"); }, DosErrc::kAccessDenied},
        {"too large", [&] { v.writeFile("\\HUGE", patterned(400000, 4)); }, DosErrc::kDiskFull},
        {"remove the root", [&] { v.removeFolder("\\"); }, DosErrc::kAccessDenied},
        {"root full",
         [&] {
           for (int i = 0; i < 20; ++i) v.writeFile("\\R" + std::to_string(i), {});
         },
         DosErrc::kTooManyFiles},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.op), c.code) << c.what;
    // The root filled up to its last slot before the refusal; those files are kept.
    // A move into the full root is refused with the file still where it was.
    EXPECT_EQ(errorOf([&] { v.rename("\\DIR\\IN.TXT", "\\MOVED.TXT"); }), DosErrc::kTooManyFiles);
    EXPECT_EQ(v.readFile("\\DIR\\IN.TXT"), bytesOf("inside"));
    v.flush();
  }
  expectClean(image);
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    EXPECT_EQ(v.readFile("\\RO.TXT"), bytesOf("keep"));
    EXPECT_EQ(v.list("\\").size(), 16u);
  }
}

TEST_F(FatWriteTest, ReplacingOnAFullDiskReusesTheOldClusters) {
  auto image = makeImage("disk.img", "-F 12", 360);
  std::size_t room;
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    room = v.freeSpace().freeBytes();
    v.writeFile("\\FILL.BIN", patterned(room, 5));
    v.writeFile("\\FILL.BIN", patterned(room, 6));
  }
  expectClean(image);
  EXPECT_EQ(mtype(image, "FILL.BIN"), patterned(room, 6));
}

TEST_F(FatWriteTest, LabelSerialAttributesAndTimesAgreeWithMtools) {
  auto image = makeImage("disk.img", "-F 16", 16384);
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    EXPECT_FALSE(v.label());
    v.setLabel("work disk");
    v.setSerial(0x1A2B3C4D);
    v.writeFile("\\H.TXT", bytesOf("h"));
    v.setAttributes("\\H.TXT", 0x02 | 0x04);
    v.setModified("\\H.TXT", unixTimeOf(std::uint16_t((20 << 9) | (3 << 5) | 4), 0));
    v.flush();
  }
  expectClean(image);
  auto label = testing::runTool("mlabel -s -i " + quoted(image) + " ::").output;
  EXPECT_NE(label.find("WORK DISK"), std::string::npos) << label;
  auto dir = mtools("mdir", image, "-a ::").output;
  EXPECT_NE(dir.find("1A2B-3C4D"), std::string::npos) << dir;
  EXPECT_NE(dir.find("2000-03-04"), std::string::npos) << dir;
  auto attrs = mtools("mattrib", image, "::H.TXT").output;
  EXPECT_NE(attrs.find("SH"), std::string::npos) << attrs;
  ASSERT_EQ(testing::runTool("mlabel -i " + quoted(image) + " ::OTHER").status, 0);
  {
    FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
    EXPECT_EQ(v.label(), "OTHER");
    EXPECT_EQ(errorOf([&] { v.setLabel("A.B"); }), DosErrc::kBadFileName);
    v.setLabel("");
    EXPECT_FALSE(v.label());
  }
  expectClean(image);
}

}  // namespace
}  // namespace vex::dos::fat
