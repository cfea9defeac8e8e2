// The FAT image reader and mender on damaged images: a small volume with folders, files and
// a long-name part, its boot sector, FATs, root and first clusters patched by the input
// (records of a 16-bit offset and a byte). Mounting, listing, reading, writing, checking and
// mending may fail only with a DOS error, never crash or hang; after a mend the check finds
// no damage.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/fs/dos_error.h"
#include "dos/fs/fat/fat_check.h"
#include "dos/fs/fat/fat_format.h"
#include "dos/fs/fat/fat_volume.h"

namespace {

namespace fs = std::filesystem;
using namespace vex::dos;
using namespace vex::dos::fat;

constexpr std::size_t kPatchedBytes = 16384;  // boot sector, FATs, root, first clusters

std::vector<std::uint8_t> readAll(const fs::path& p) {
  std::vector<std::uint8_t> out(fs::file_size(p));
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f || std::fread(out.data(), 1, out.size(), f) != out.size()) std::abort();
  std::fclose(f);
  return out;
}

void writeAll(const fs::path& p, const std::vector<std::uint8_t>& data) {
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size()) std::abort();
  std::fclose(f);
}

struct Fixture {
  Fixture() {
    std::string templ = (fs::temp_directory_path() / "vex-fuzz-fat-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    dir = templ;
    image = dir / "disk.img";
    writeAll(image, {});
    {
      auto file = std::make_unique<ImageFile>(image, ImageFile::Mode::kReadWrite, 'A');
      FormatOptions options;
      options.sizeBytes = 160 * 1024;
      options.label = "FUZZ";
      options.serial = 1;
      formatImage(*file, options, 1700000000);
      FatVolume v(std::move(file), [] { return std::int64_t(1700000000); });
      std::vector<std::uint8_t> data(1500, 'x');
      v.writeFile("\\A.TXT", data);
      v.makeFolder("\\DIR");
      v.makeFolder("\\DIR\\SUB");
      v.writeFile("\\DIR\\B.BIN", std::vector<std::uint8_t>(700, 'b'));
      v.writeFile("\\DIR\\SUB\\C", {});
      // A long-name part before a short entry, as other systems write them.
      FatDirEntry part;
      part.name = *shortNameOf("XLONGNA.ME");
      part.name[0] = 0x41;
      part.attributes = kAttrLongName;
      part.createTenths = 0;
      v.addEntry(v.rootDir(), part);
      v.writeFile("\\LONGNA~1.TXT", std::vector<std::uint8_t>(10, 'l'));
      v.flush();
    }
    base = readAll(image);
  }
  ~Fixture() { fs::remove_all(dir); }
  fs::path dir;
  fs::path image;
  std::vector<std::uint8_t> base;
};

void walk(const FatVolume& v, const std::string& folder, int depth) {
  if (depth > 4) return;
  for (const FatFileInfo& f : v.list(folder)) {
    std::string path = folder + "\\" + f.name;
    try {
      if (f.directory()) {
        walk(v, path, depth + 1);
      } else {
        v.readFile(path);
      }
    } catch (const DosError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  std::vector<std::uint8_t> bytes = fixture.base;
  for (std::size_t i = 0; i + 3 <= size; i += 3) {
    std::size_t at = (data[i] | (std::size_t(data[i + 1]) << 8)) % kPatchedBytes;
    bytes[at] = data[i + 2];
  }
  if (size % 3 == 1) bytes.resize(std::size_t(data[size - 1]) * 700);  // truncated images too
  writeAll(fixture.image, bytes);
  if (const char* keep = getenv("FAT_DEBUG_IMAGE")) writeAll(keep, bytes);
  try {
    FatVolume v(fixture.image, ImageFile::Mode::kReadWrite, 'A');
    try {
      walk(v, "", 0);
      v.label();
      checkVolume(v);
    } catch (const DosError&) {
    }
    try {
      v.writeFile("\\NEW.TXT", std::vector<std::uint8_t>(600, 'n'));
      v.makeFolder("\\DIR\\NEW");
      v.deleteFile("\\A.TXT");
      v.rename("\\DIR\\B.BIN", "\\MOVED.BIN");
      v.flush();
    } catch (const DosError&) {
    }
    CheckResult before = mendVolume(v);
    if (getenv("FAT_DEBUG")) {
      for (const auto& p : before.problems)
        std::fprintf(stderr, "before mend: %s: %s\n", p.path.c_str(), p.what.c_str());
      for (const auto& c : before.crossLinks)
        std::fprintf(stderr, "before mend: %s and %s share %u\n", c.first.c_str(), c.second.c_str(),
                     c.cluster);
      std::fprintf(stderr, "before mend: %u lost in %u\n", before.lostClusters, before.lostChains);
    }
    CheckResult after = checkVolume(v);
    if (after.damaged()) {
      for (const auto& p : after.problems)
        std::fprintf(stderr, "after mend: %s: %s\n", p.path.c_str(), p.what.c_str());
      for (const auto& c : after.crossLinks)
        std::fprintf(stderr, "after mend: %s and %s share %u\n", c.first.c_str(), c.second.c_str(),
                     c.cluster);
      std::abort();
    }
    walk(v, "", 0);
    v.writeFile("\\LAST.TXT", std::vector<std::uint8_t>(10, 'z'));
  } catch (const DosError&) {
  }
  return 0;
}
