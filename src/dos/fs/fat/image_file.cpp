#include "dos/fs/fat/image_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/fs/fat/fat_errors.h"

namespace vex::dos::fat {

ImageFile::ImageFile(const std::filesystem::path& path, Mode mode, char drive) : drive_(drive) {
  int flags = O_CLOEXEC;
  // A file without write permission is a write-protected disk, for root too, who could
  // open it for writing anyway.
  struct stat before {};
  if (mode == Mode::kAsTheFileAllows && ::stat(path.c_str(), &before) == 0 &&
      (before.st_mode & 0222) == 0)
    mode = Mode::kReadOnly;
  if (mode == Mode::kReadOnly) {
    fd_ = ::open(path.c_str(), flags | O_RDONLY);
    readOnly_ = true;
  } else {
    fd_ = ::open(path.c_str(), flags | O_RDWR);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS) && mode == Mode::kAsTheFileAllows) {
      fd_ = ::open(path.c_str(), flags | O_RDONLY);
      readOnly_ = true;
    }
  }
  if (fd_ < 0) throw notReady(drive);
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw notReady(drive);
  }
  // One vex per image: a second open of the same file, from any process, is refused.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    throw DosError(DosErrc::kAccessDenied,
                   std::string("Drive ") + drive + ": is in use by another program");
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

ImageFile::~ImageFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ImageFile::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset) throw generalFailure(drive_);
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw generalFailure(drive_);
    done += std::size_t(n);
  }
}

void ImageFile::write(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (readOnly_) throw writeProtected(drive_);
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw writeFault(drive_);
    done += std::size_t(n);
  }
  if (offset + data.size() > size_) size_ = offset + data.size();
}

void ImageFile::sync() {
  if (readOnly_) return;
  if (::fdatasync(fd_) != 0) throw writeFault(drive_);
}

void ImageFile::resize(std::uint64_t bytes) {
  if (readOnly_) throw writeProtected(drive_);
  if (::ftruncate(fd_, off_t(bytes)) != 0) throw writeFault(drive_);
  size_ = bytes;
}

}  // namespace vex::dos::fat
