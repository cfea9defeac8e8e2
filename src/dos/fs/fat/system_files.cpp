#include "dos/fs/fat/system_files.h"

#include "dos/fs/dos_error.h"

namespace vex::dos::fat {

namespace {
constexpr std::uint8_t kReadOnlyHiddenSystem = 0x01 | 0x02 | 0x04;
constexpr std::uint8_t kArchive = 0x20;
}  // namespace

void writeSystemFiles(FatVolume& volume, const std::vector<SystemFile>& files) {
  // All or nothing for space: a disk with half a system would not start.
  std::uint64_t needed = 0;
  std::uint64_t bpc = volume.layout().bytesPerCluster;
  for (const SystemFile& f : files) {
    std::uint64_t have = 0;
    if (auto info = volume.stat("\\" + f.name)) have = (info->size + bpc - 1) / bpc;
    std::uint64_t want = (f.content.size() + bpc - 1) / bpc;
    if (want > have) needed += want - have;
  }
  if (needed > volume.freeSpace().freeClusters) throw DosError(DosErrc::kDiskFull);
  for (const SystemFile& f : files) {
    std::string path = "\\" + f.name;
    if (auto info = volume.stat(path)) volume.setAttributes(path, info->attributes & ~0x07);
    volume.writeFile(path, f.content);
    volume.setAttributes(path, f.hidden ? kReadOnlyHiddenSystem | kArchive : kArchive);
  }
  volume.flush();
}

}  // namespace vex::dos::fat
