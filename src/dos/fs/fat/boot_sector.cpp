#include "dos/fs/fat/boot_sector.h"

#include <algorithm>

#include "dos/fs/fat/le_bytes.h"

namespace vex::dos::fat {

namespace {

bool powerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

std::string field(std::span<const std::uint8_t> b, std::size_t at, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), n);
}

void putField(std::span<std::uint8_t> b, std::size_t at, std::size_t n, const std::string& s) {
  for (std::size_t i = 0; i < n; ++i) b[at + i] = i < s.size() ? std::uint8_t(s[i]) : ' ';
}

// Shown when the disk is started from: the stub prints this and waits for a key.
constexpr char kNotBootable[] = "This is not a bootable disk.\r\n";

}  // namespace

FatType fatTypeForClusters(std::uint32_t clusterCount) {
  return clusterCount < 4085 ? FatType::kFat12 : FatType::kFat16;
}

std::optional<BootSector> parseBootSector(std::span<const std::uint8_t> s) {
  if (s.size() < kSectorBytes) return std::nullopt;
  BootSector b;
  std::copy_n(s.begin(), 3, b.jump.begin());
  b.oemName = field(s, 3, 8);
  b.bytesPerSector = get16(s, 11);
  b.sectorsPerCluster = s[13];
  b.reservedSectors = get16(s, 14);
  b.fatCount = s[16];
  b.rootEntries = get16(s, 17);
  b.totalSectors = get16(s, 19);
  b.media = s[21];
  b.sectorsPerFat = get16(s, 22);
  b.sectorsPerTrack = get16(s, 24);
  b.heads = get16(s, 26);
  b.hiddenSectors = get32(s, 28);
  if (b.totalSectors == 0) b.totalSectors = get32(s, 32);
  b.driveNumber = s[36];
  b.extended = s[38] == 0x29;
  if (b.extended) {
    b.serial = get32(s, 39);
    b.label = field(s, 43, 11);
    b.typeName = field(s, 54, 8);
  } else {
    b.label.clear();
  }
  bool jumpOk = b.jump[0] == 0xEB || b.jump[0] == 0xE9;
  bool bpbOk = powerOfTwo(b.bytesPerSector) && b.bytesPerSector >= 512 &&
               b.bytesPerSector <= 4096 && powerOfTwo(b.sectorsPerCluster) &&
               b.reservedSectors >= 1 && b.fatCount >= 1 && b.fatCount <= 4 && b.rootEntries > 0 &&
               b.totalSectors > 0 && b.sectorsPerFat > 0;
  if (!jumpOk || !bpbOk) return std::nullopt;
  return b;
}

std::array<std::uint8_t, kSectorBytes> writeBootSector(const BootSector& b) {
  std::array<std::uint8_t, kSectorBytes> out{};
  std::span<std::uint8_t> s(out);
  // A short jump over the BPB to the stub at 0x3E.
  s[0] = 0xEB;
  s[1] = 0x3C;
  s[2] = 0x90;
  putField(s, 3, 8, b.oemName);
  put16(s, 11, b.bytesPerSector);
  s[13] = b.sectorsPerCluster;
  put16(s, 14, b.reservedSectors);
  s[16] = b.fatCount;
  put16(s, 17, b.rootEntries);
  if (b.totalSectors < 0x10000) {
    put16(s, 19, std::uint16_t(b.totalSectors));
  } else {
    put32(s, 32, b.totalSectors);
  }
  s[21] = b.media;
  put16(s, 22, b.sectorsPerFat);
  put16(s, 24, b.sectorsPerTrack);
  put16(s, 26, b.heads);
  put32(s, 28, b.hiddenSectors);
  s[36] = b.driveNumber;
  s[38] = 0x29;
  put32(s, 39, b.serial);
  putField(s, 43, 11, b.label.empty() ? std::string("NO NAME") : b.label);
  putField(s, 54, 8, b.typeName);
  // Stub: print the message with INT 10h teletype, wait for a key, reboot with INT 19h.
  const std::uint8_t stub[] = {0x0E, 0x1F, 0xBE, 0x5B, 0x7C, 0xAC, 0x22, 0xC0, 0x74, 0x0B,
                               0x56, 0xB4, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0x5E, 0xEB,
                               0xF0, 0x32, 0xE4, 0xCD, 0x16, 0xCD, 0x19, 0xEB, 0xFE};
  std::copy(std::begin(stub), std::end(stub), out.begin() + 0x3E);
  std::copy(std::begin(kNotBootable), std::end(kNotBootable) - 1, out.begin() + 0x5B);
  s[510] = 0x55;
  s[511] = 0xAA;
  return out;
}

std::optional<Layout> layoutOf(const BootSector& b, std::uint64_t volumeOffset) {
  if (b.bytesPerSector < 512 || !powerOfTwo(b.bytesPerSector) || b.sectorsPerCluster == 0 ||
      !powerOfTwo(b.sectorsPerCluster) || b.fatCount == 0 || b.rootEntries == 0 ||
      b.sectorsPerFat == 0 || b.reservedSectors == 0)
    return std::nullopt;
  Layout l;
  l.bytesPerSector = b.bytesPerSector;
  l.bytesPerCluster = std::uint32_t(b.bytesPerSector) * b.sectorsPerCluster;
  if (l.bytesPerCluster > 64 * 1024) return std::nullopt;
  std::uint64_t rootSectors =
      (std::uint64_t(b.rootEntries) * 32 + b.bytesPerSector - 1) / b.bytesPerSector;
  std::uint64_t metaSectors =
      b.reservedSectors + std::uint64_t(b.fatCount) * b.sectorsPerFat + rootSectors;
  if (metaSectors >= b.totalSectors) return std::nullopt;
  std::uint64_t clusters = (b.totalSectors - metaSectors) / b.sectorsPerCluster;
  if (clusters == 0 || clusters >= 65525) return std::nullopt;
  l.clusterCount = std::uint32_t(clusters);
  l.type = fatTypeForClusters(l.clusterCount);
  l.volumeOffset = volumeOffset;
  l.volumeBytes = std::uint64_t(b.totalSectors) * b.bytesPerSector;
  l.fatOffset = volumeOffset + std::uint64_t(b.reservedSectors) * b.bytesPerSector;
  l.fatBytes = std::uint32_t(b.sectorsPerFat) * b.bytesPerSector;
  l.fatCount = b.fatCount;
  l.rootOffset = l.fatOffset + std::uint64_t(l.fatBytes) * b.fatCount;
  l.rootEntries = b.rootEntries;
  l.dataOffset = l.rootOffset + rootSectors * b.bytesPerSector;
  // The FAT must have an entry for every cluster.
  std::uint64_t entries = l.clusterCount + 2;
  std::uint64_t needed = l.type == FatType::kFat12 ? (entries * 3 + 1) / 2 : entries * 2;
  if (needed > l.fatBytes) return std::nullopt;
  return l;
}

}  // namespace vex::dos::fat
