// Copying one image onto another of the same format, sector by sector.
#pragma once

#include "dos/fs/fat/image_file.h"

namespace vex::dos::fat {

// Throws DosError: "Drive types or diskette types not compatible" when the sizes differ,
// a write-protect error for a read-only target, or a read failure of the source.
void copyImage(const ImageFile& source, ImageFile& target);

}  // namespace vex::dos::fat
