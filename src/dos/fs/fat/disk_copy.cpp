#include "dos/fs/fat/disk_copy.h"

#include <algorithm>
#include <vector>

#include "dos/fs/fat/fat_errors.h"

namespace vex::dos::fat {

void copyImage(const ImageFile& source, ImageFile& target) {
  if (target.readOnly()) throw writeProtected(target.drive());
  if (source.size() != target.size() || source.size() == 0)
    throw DosError(DosErrc::kAccessDenied, "Drive types or diskette types\r\nnot compatible");
  std::vector<std::uint8_t> block(64 * 1024);
  for (std::uint64_t at = 0; at < source.size(); at += block.size()) {
    std::size_t n = std::size_t(std::min<std::uint64_t>(block.size(), source.size() - at));
    std::span<std::uint8_t> part(block.data(), n);
    source.read(at, part);
    target.write(at, part);
  }
  target.sync();
}

}  // namespace vex::dos::fat
