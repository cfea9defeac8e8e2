#include "dos/builtins/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dos/fs/dos_error.h"
#include "dos/fs/file_system.h"
#include "dos/fs/host_io.h"

namespace vex::dos::builtins {

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;
constexpr std::size_t kKernelChunk = std::size_t{1} << 30;

// A file larger than the host lets us write is, to DOS, a full disk.
[[noreturn]] void throwHost(int err) {
  throw DosError(err == EFBIG ? DosErrc::kDiskFull : hostError(err));
}

// The kernel cannot do this pair of files; the next way is tried from where it stopped.
bool unsupportedPair(int err) {
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == EBADF ||
         err == EPERM || err == ETXTBSY || err == EOVERFLOW;
}

// Reads up to size bytes at offset; returns the count read (short only at the end).
std::size_t readAt(int fd, char* data, std::size_t size, off_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwHost(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t readSome(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwHost(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::string tempSuffix() {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char text[48];
  std::snprintf(text, sizeof text, "%x.%x.%llx", static_cast<unsigned>(::getpid()), counter++,
                static_cast<unsigned long long>(now) & 0xFFFFFFull);
  return text;
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor openForReading(const fs::path& host) {
  const int fd = host_io::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwHost(errno);
  return FileDescriptor(fd);
}

FileDescriptor openForAppending(const fs::path& host) {
  const int fd = host_io::open(host.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) throwHost(errno);
  return FileDescriptor(fd);
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = host_io::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwHost(errno);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void copyStream(int in, int out) {
  bool kernelRange = true;
  bool kernelSend = true;
  while (kernelRange) {
    const ssize_t n = host_io::copyFileRange(in, out, kKernelChunk);
    if (n > 0) continue;
    if (n == 0) return;
    if (errno == EINTR) continue;
    if (!unsupportedPair(errno)) throwHost(errno);
    kernelRange = false;
  }
  while (kernelSend) {
    const ssize_t n = host_io::sendFile(out, in, kKernelChunk);
    if (n > 0) continue;
    if (n == 0) return;
    if (errno == EINTR) continue;
    if (!unsupportedPair(errno)) throwHost(errno);
    kernelSend = false;
  }
  const auto buffer = std::make_unique<char[]>(kBufferBytes);
  for (;;) {
    const ssize_t n = ::read(in, buffer.get(), kBufferBytes);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throwHost(errno);
    if (n == 0) return;
    writeAll(out, std::string_view(buffer.get(), static_cast<std::size_t>(n)));
  }
}

TempTarget::TempTarget(fs::path finalHost) : final_(std::move(finalHost)) {
  struct stat existing {};
  const bool replaces = ::stat(final_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  // A ':' keeps the name out of every DOS lookup and listing.
  for (int attempt = 0; attempt < 100 && fd_.get() < 0; ++attempt) {
    temp_ = final_.parent_path() / (".vex:copy." + tempSuffix());
    const int fd =
        host_io::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = FileDescriptor(fd);
    } else if (errno != EEXIST) {
      throwHost(errno);
    }
  }
  if (fd_.get() < 0) throw DosError(DosErrc::kAccessDenied);
  if (replaces) ::fchmod(fd_.get(), existing.st_mode & 07777);
}

TempTarget::~TempTarget() {
  if (!committed_) {
    fd_ = FileDescriptor();
    ::unlink(temp_.c_str());
  }
}

void TempTarget::commit() {
  const int fd = fd_.release();
  if (host_io::close(fd) != 0) throwHost(errno);
  if (host_io::rename(temp_.c_str(), final_.c_str()) != 0) throwHost(errno);
  committed_ = true;
}

bool readBackMatches(int fd, const std::vector<CopiedPart>& parts) {
  if (host_io::fdatasync(fd) != 0) throwHost(errno);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  const auto written = std::make_unique<char[]>(kBufferBytes);
  const auto expected = std::make_unique<char[]>(kBufferBytes);
  off_t offset = 0;
  auto compare = [&](const char* want, std::size_t size) {
    if (readAt(fd, written.get(), size, offset) != size) return false;
    if (std::memcmp(written.get(), want, size) != 0) return false;
    offset += static_cast<off_t>(size);
    return true;
  };
  for (const CopiedPart& part : parts) {
    if (part.isText) {
      for (std::size_t at = 0; at < part.text.size(); at += kBufferBytes) {
        const std::size_t size = std::min(kBufferBytes, part.text.size() - at);
        if (!compare(part.text.data() + at, size)) return false;
      }
      continue;
    }
    const FileDescriptor source = openForReading(part.host);
    for (;;) {
      const std::size_t size = readSome(source.get(), expected.get(), kBufferBytes);
      if (size == 0) break;
      if (!compare(expected.get(), size)) return false;
    }
  }
  char extra = 0;
  return readAt(fd, &extra, 1, offset) == 0;
}

bool sameHostFile(const fs::path& a, const fs::path& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

// The bits an entry reads as with nothing stored for it.
std::uint8_t unstoredBits(std::uint8_t bits) {
  return (bits & attr::kDirectory)
             ? (bits & attr::kDirectory)
             : static_cast<std::uint8_t>((bits & attr::kReadOnly) | attr::kArchive);
}

}  // namespace

void renameWithAttributes(FileSystem& files, const fs::path& from, const fs::path& to) {
  const std::uint8_t bits = files.attributes(from);
  const std::uint8_t plain = unstoredBits(bits);
  // A bit kept beside the old name would reappear on the next entry of that name.
  const bool stored = bits != plain;
  if (stored) files.setAttributes(from, plain);
  if (host_io::rename(from.c_str(), to.c_str()) != 0) {
    const int err = errno;
    if (stored) {
      try {
        files.setAttributes(from, bits);
      } catch (const DosError&) {
      }
    }
    throwHost(err);
  }
  if (stored) files.setAttributes(to, bits);
}

void moveAcross(FileSystem& files, const fs::path& from, const fs::path& to) {
  const std::uint8_t bits = files.attributes(from);
  {
    const FileDescriptor in = openForReading(from);
    TempTarget temp(to);
    copyStream(in.get(), temp.fd());
    temp.commit();
  }
  try {
    files.setAttributes(to, static_cast<std::uint8_t>(bits & ~attr::kDirectory));
  } catch (const DosError&) {
  }
  if (unstoredBits(bits) != bits) {
    try {
      files.setAttributes(from, unstoredBits(bits));
    } catch (const DosError&) {
    }
  }
  if (host_io::unlink(from.c_str()) != 0) throwHost(errno);
}

}  // namespace vex::dos::builtins
