// Host file copying for COPY and MOVE: a target written under a temporary name that DOS
// never shows and renamed into place only once complete, streams copied by the kernel where
// it can (never read whole into memory), and the read-back check of COPY /V.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fs/file_system.h"

namespace vex::dos::builtins {

namespace fs = std::filesystem;

// A host file descriptor closed when it leaves its scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Opens a host file for reading; throws DosError.
FileDescriptor openForReading(const fs::path& host);
// Opens a host file for appending, creating it; throws DosError.
FileDescriptor openForAppending(const fs::path& host);

// Copies everything from in's offset to its end onto out's offset: copy_file_range, else
// sendfile, else a buffered loop. Throws DosError (kDiskFull, ...).
void copyStream(int in, int out);
void writeAll(int fd, std::string_view bytes);

// The new content of a host file, written beside it under a name DOS cannot spell.
class TempTarget {
 public:
  // The temporary file gets the permissions of finalHost when that exists, else those of a
  // new file. Throws DosError.
  explicit TempTarget(fs::path finalHost);
  ~TempTarget();  // removes the temporary file unless committed
  TempTarget(const TempTarget&) = delete;
  TempTarget& operator=(const TempTarget&) = delete;
  int fd() const { return fd_.get(); }
  // Closes the file and renames it over the final name; throws DosError.
  void commit();

 private:
  fs::path final_;
  fs::path temp_;
  FileDescriptor fd_;
  bool committed_ = false;
};

// One piece of what a target should hold: a host file's content or a text.
struct CopiedPart {
  fs::path host;
  std::string text;
  bool isText = false;
};

// Flushes fd to the disk, drops it from the cache and reads it back from its start,
// comparing with the parts in order. True when every byte matches and nothing is left over.
bool readBackMatches(int fd, const std::vector<CopiedPart>& parts);

// True when both host paths name the same file (device and inode).
bool sameHostFile(const fs::path& a, const fs::path& b);

// Renames a host entry of a drive (to must be on the same host file system), its DOS
// attributes going with it: none are left behind for a later entry of the old name.
// Throws DosError.
void renameWithAttributes(FileSystem& files, const fs::path& from, const fs::path& to);
// Moves a file to another drive: copied beside the target, renamed into place, then the
// source removed. Throws DosError; on failure the source is kept.
void moveAcross(FileSystem& files, const fs::path& from, const fs::path& to);

}  // namespace vex::dos::builtins
