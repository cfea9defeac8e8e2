// The DOS messages of a disk that fails: its structures damaged, its image missing or
// write-protected.
#pragma once

#include <string>

#include "dos/fs/dos_error.h"

namespace vex::dos::fat {

inline DosError generalFailure(char drive) {
  return DosError(DosErrc::kNotReady, std::string("General failure reading drive ") + drive);
}
inline DosError notReady(char drive) {
  return DosError(DosErrc::kNotReady, std::string("Not ready reading drive ") + drive);
}
inline DosError writeProtected(char drive) {
  return DosError(DosErrc::kAccessDenied,
                  std::string("Write protect error writing drive ") + drive);
}
inline DosError writeFault(char drive) {
  return DosError(DosErrc::kNotReady, std::string("Write fault error writing drive ") + drive);
}

}  // namespace vex::dos::fat
