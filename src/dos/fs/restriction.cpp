#include "dos/fs/restriction.h"

#include "dos/fs/dos_error.h"

namespace vex::dos {

FileOps Restriction::forbidden() const {
  constexpr FileOps kLevel1 = ops::kRemoveFolder | ops::kFormatDriveC;
  constexpr FileOps kLevel2 = kLevel1 | ops::kDeleteFile | ops::kFormatDrive;
  constexpr FileOps kLevel3 = kLevel2 | ops::kCreate | ops::kWrite | ops::kRename | ops::kMove |
                              ops::kSetAttributes | ops::kSetLabel;
  if (level_ == 1) return kLevel1;
  if (level_ == 2) return kLevel2;
  if (level_ == 3) return kLevel3;
  return ops::kNone;
}

void Restriction::require(FileOps wanted) const {
  if (forbids(wanted)) throw DosError(DosErrc::kRestricted);
}

}  // namespace vex::dos
