#include "dos/fs/fat/fat_format.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "dos/fs/fat/dir_entry.h"
#include "dos/fs/fat/fat_errors.h"
#include "dos/fs/fat/fat_table.h"
#include "dos/fs/fat/partition_table.h"

namespace vex::dos::fat {

namespace {

struct FloppyFormat {
  std::uint32_t sectors;
  std::uint8_t media;
  std::uint8_t sectorsPerCluster;
  std::uint16_t rootEntries;
  std::uint16_t sectorsPerFat;
  std::uint16_t sectorsPerTrack;
  std::uint16_t heads;
};

// The formats of DOS's floppy drives.
constexpr FloppyFormat kFloppies[] = {
    {320, 0xFE, 1, 64, 1, 8, 1},    {360, 0xFC, 1, 64, 2, 9, 1},    {640, 0xFF, 2, 112, 1, 8, 2},
    {720, 0xFD, 2, 112, 2, 9, 2},   {1440, 0xF9, 2, 112, 3, 9, 2},  {2400, 0xF9, 1, 224, 7, 15, 2},
    {2880, 0xF0, 1, 224, 9, 18, 2}, {5760, 0xF0, 2, 240, 9, 36, 2},
};

std::uint16_t fatSectors(std::uint32_t total, std::uint32_t spc, std::uint32_t rootSectors,
                         FatType type) {
  std::uint32_t spf = 1;
  while (true) {
    std::uint32_t meta = 1 + 2 * spf + rootSectors;
    if (meta >= total) return 0;
    std::uint64_t clusters = (total - meta) / spc;
    std::uint64_t bytes =
        type == FatType::kFat12 ? ((clusters + 2) * 3 + 1) / 2 : (clusters + 2) * 2;
    std::uint32_t need = std::uint32_t((bytes + 511) / 512);
    if (need <= spf) return std::uint16_t(spf);
    spf = need;
    if (spf > 0xFFFF) return 0;
  }
}

}  // namespace

std::optional<BootSector> bootSectorFor(std::uint64_t volumeBytes, std::uint32_t hiddenSectors) {
  if (volumeBytes < 160 * 1024 || volumeBytes > kLargestImageBytes) return std::nullopt;
  std::uint32_t total = std::uint32_t(volumeBytes / 512);
  BootSector b;
  b.hiddenSectors = hiddenSectors;
  b.totalSectors = total;
  for (const FloppyFormat& f : kFloppies) {
    if (f.sectors != total) continue;
    b.media = f.media;
    b.sectorsPerCluster = f.sectorsPerCluster;
    b.rootEntries = f.rootEntries;
    b.sectorsPerFat = f.sectorsPerFat;
    b.sectorsPerTrack = f.sectorsPerTrack;
    b.heads = f.heads;
    b.typeName = "FAT12   ";
    return b;
  }
  b.media = 0xF8;
  b.driveNumber = 0x80;
  b.rootEntries = 512;
  b.sectorsPerTrack = 63;
  b.heads = 255;
  std::uint32_t rootSectors = 512 * 32 / 512;
  // FAT12 below 16 MB, FAT16 with DOS's cluster sizes above.
  FatType type = volumeBytes < (16ull << 20) ? FatType::kFat12 : FatType::kFat16;
  std::uint32_t spc = 1;
  if (type == FatType::kFat16) {
    spc = volumeBytes <= (128ull << 20)   ? 4
          : volumeBytes <= (256ull << 20) ? 8
          : volumeBytes <= (512ull << 20) ? 16
          : volumeBytes <= (1ull << 30)   ? 32
                                          : 64;
  }
  for (; spc <= 128; spc *= 2) {
    std::uint16_t spf = fatSectors(total, spc, rootSectors, type);
    if (spf == 0) return std::nullopt;
    std::uint32_t clusters = (total - 1 - 2 * spf - rootSectors) / spc;
    if (fatTypeForClusters(clusters) == type && clusters < 65525) {
      b.sectorsPerCluster = std::uint8_t(spc);
      b.sectorsPerFat = spf;
      b.typeName = type == FatType::kFat12 ? "FAT12   " : "FAT16   ";
      return b;
    }
  }
  return std::nullopt;
}

std::uint32_t serialFor(std::int64_t hostTime) {
  std::time_t t = static_cast<std::time_t>(hostTime);
  std::tm tm{};
  localtime_r(&t, &tm);
  // DOS adds the date and time words crosswise into the two halves.
  std::uint32_t lo =
      std::uint32_t(((tm.tm_mon + 1) << 8) | tm.tm_mday) + std::uint32_t((tm.tm_sec << 8) | 0);
  std::uint32_t hi =
      std::uint32_t((tm.tm_hour << 8) | tm.tm_min) + std::uint32_t(tm.tm_year + 1900);
  return ((hi & 0xFFFF) << 16) | (lo & 0xFFFF);
}

FormatResult formatImage(ImageFile& image, const FormatOptions& options, std::int64_t hostTime) {
  char d = image.drive();
  if (image.readOnly()) throw writeProtected(d);
  std::optional<ShortName> label;
  if (!options.label.empty()) {
    label = labelNameOf(options.label);
    if (!label) throw DosError(DosErrc::kBadFileName);
  }
  // What is on the image now: a boot sector, or a partition table with one FAT partition.
  std::optional<BootSector> existing;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> sector(kSectorBytes, 0);
  if (image.size() >= kSectorBytes) {
    image.read(0, sector);
    existing = parseBootSector(sector);
    if (!existing) {
      if (auto p = findFatPartition(sector)) {
        offset = p->firstSector * kSectorBytes;
        std::uint64_t end = offset + p->sectorCount * kSectorBytes;
        if (end <= image.size() && !options.sizeBytes) {
          std::vector<std::uint8_t> inner(kSectorBytes);
          image.read(offset, inner);
          existing = parseBootSector(inner);
          if (!existing || !options.quick) {
            existing = bootSectorFor(p->sectorCount * kSectorBytes, std::uint32_t(p->firstSector));
          }
        } else {
          offset = 0;
        }
      }
    }
  }
  if (existing && !layoutOf(*existing, offset)) existing.reset();

  BootSector boot;
  if (options.quick) {
    if (!existing || options.sizeBytes)
      throw DosError(DosErrc::kNotReady, "Invalid existing format.");
    boot = *existing;
  } else {
    std::uint64_t bytes = options.sizeBytes ? *options.sizeBytes
                          : existing        ? std::uint64_t(existing->totalSectors) * 512
                                            : image.size();
    auto made = bootSectorFor(bytes, offset == 0 ? 0 : std::uint32_t(offset / kSectorBytes));
    if (!made) throw DosError(DosErrc::kNotReady, "Invalid media or Track 0 bad - disk unusable");
    boot = *made;
  }
  boot.oemName = "VEX3.0  ";
  boot.serial = options.serial ? *options.serial : serialFor(hostTime);
  boot.label = label ? std::string(label->begin(), label->end()) : "NO NAME    ";
  auto layout = layoutOf(boot, offset);
  if (!layout) throw DosError(DosErrc::kNotReady, "Invalid media or Track 0 bad - disk unusable");
  boot.typeName = layout->type == FatType::kFat12 ? "FAT12   " : "FAT16   ";

  std::uint64_t end = offset + layout->volumeBytes;
  std::uint64_t had = image.size();
  if (had < end) image.resize(end);
  // Reserved sectors, FATs and root: zeros, then the boot sector and the FATs' first entries.
  std::vector<std::uint8_t> zeros(1u << 20, 0);
  auto zero = [&](std::uint64_t from, std::uint64_t to) {
    while (from < to) {
      std::size_t n = std::size_t(std::min<std::uint64_t>(zeros.size(), to - from));
      image.write(from, std::span(zeros.data(), n));
      from += n;
    }
  };
  zero(offset, layout->dataOffset);
  // Grown bytes read as zeros already; only /U overwrites what was there.
  if (options.unconditional) zero(layout->dataOffset, std::min(end, had));
  FatTable table(layout->type, layout->clusterCount, std::vector<std::uint8_t>(layout->fatBytes));
  table.set(0, (layout->type == FatType::kFat12 ? 0xF00u : 0xFF00u) | boot.media);
  table.set(1, table.endOfChain());
  for (std::uint32_t copy = 0; copy < layout->fatCount; ++copy)
    image.write(layout->fatOffset + std::uint64_t(copy) * layout->fatBytes, table.bytes());
  if (label) {
    FatDirEntry e;
    e.name = *label;
    e.attributes = kAttrVolume | 0x20;
    DosTime t = dosTimeOf(hostTime);
    e.writeDate = t.date;
    e.writeTime = t.time;
    image.write(layout->rootOffset, writeDirEntry(e));
  }
  image.sync();
  // The boot sector last: until it is written the image is not a volume of the new form.
  image.write(offset, writeBootSector(boot));
  image.sync();
  return {boot, *layout};
}

}  // namespace vex::dos::fat
