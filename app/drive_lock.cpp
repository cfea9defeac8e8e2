#include "drive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vex::app {

bool lockDriveFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing to lock; the mount reports the folder itself
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true;  // the descriptor stays open, and the lock held, until the process ends
}

}  // namespace vex::app
