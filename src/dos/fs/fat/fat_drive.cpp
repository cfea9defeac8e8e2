#include "dos/fs/fat/fat_drive.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/fs/fat/fat_errors.h"

namespace vex::dos::fat {

namespace {

constexpr std::uint8_t kHiddenOrSystem = attr::kHidden | attr::kSystem;

int memoryFile(char drive) {
  int fd = ::memfd_create("vex-fat", MFD_CLOEXEC);
  if (fd < 0) throw notReady(drive);
  return fd;
}

void writeAll(int fd, const std::vector<std::uint8_t>& data, char drive) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      throw writeFault(drive);
    }
    done += std::size_t(n);
  }
}

std::vector<std::uint8_t> readAll(int fd, char drive) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw generalFailure(drive);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pread(fd, data.data() + done, data.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  data.resize(done);
  return data;
}

DirEntry entryOf(const FatFileInfo& f) {
  DirEntry e;
  e.name = f.name;
  e.directory = f.directory();
  e.size = f.size;
  e.modified = static_cast<std::time_t>(f.modified);
  e.attributes = f.attributes & (attr::kReadOnly | attr::kHidden | attr::kSystem |
                                 attr::kDirectory | attr::kArchive);
  return e;
}

}  // namespace

FatNewContent::FatNewContent(FatNewContent&& other) noexcept
    : drive_(other.drive_), path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

FatNewContent::~FatNewContent() {
  if (fd_ >= 0) ::close(fd_);
}

void FatNewContent::commit() {
  std::vector<std::uint8_t> data = readAll(fd_, drive_->letter());
  ::close(fd_);
  fd_ = -1;
  drive_->volume_.writeFile(path_, data);
}

FatDrive::FatDrive(const std::filesystem::path& image, char letter)
    : volume_(image, ImageFile::Mode::kAsTheFileAllows, letter) {}

std::string FatDrive::enginePath(const DosPath& path) {
  std::string out;
  for (const std::string& part : path.parts) out += "\\" + part;
  return out.empty() ? "\\" : out;
}

std::optional<FatStatus> FatDrive::status(const DosPath& path) const {
  auto info = volume_.stat(enginePath(path));
  if (!info) return std::nullopt;
  return FatStatus{info->directory(), info->size, static_cast<std::time_t>(info->modified),
                   info->attributes};
}

bool FatDrive::isFolder(const DosPath& path) const {
  try {
    auto s = status(path);
    return s && s->directory;
  } catch (const DosError&) {
    return false;
  }
}

std::optional<DosPath> FatDrive::spelled(const DosPath& path) const {
  DosPath out{path.drive, {}};
  for (const std::string& part : path.parts) {
    DosPath next = out;
    next.parts.push_back(part);
    auto info = volume_.stat(enginePath(next));
    if (!info) return std::nullopt;
    out.parts.push_back(info->name);
  }
  return out;
}

int FatDrive::openForReading(const DosPath& path) const {
  std::vector<std::uint8_t> data = volume_.readFile(enginePath(path));
  int fd = memoryFile(letter());
  writeAll(fd, data, letter());
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

FatNewContent FatDrive::writeFile(const DosPath& path) {
  std::string at = enginePath(path);
  // Refusals come now, before the command writes anything into the new content.
  if (readOnly()) throw writeProtected(letter());
  if (path.isRoot()) throw DosError(DosErrc::kAccessDenied);
  if (auto existing = volume_.stat(at)) {
    if (existing->directory() || (existing->attributes & attr::kReadOnly))
      throw DosError(DosErrc::kAccessDenied);
  } else if (!isFolder(path.parent())) {
    throw DosError(DosErrc::kPathNotFound);
  }
  return FatNewContent(*this, at, memoryFile(letter()));
}

FatNewContent FatDrive::appendFile(const DosPath& path) {
  FatNewContent content = writeFile(path);
  if (volume_.stat(content.path_)) {
    writeAll(content.fd_, volume_.readFile(content.path_), letter());
  }
  return content;
}

std::vector<DirEntry> FatDrive::list(const DosPath& pattern, bool includeHidden) const {
  DosPath folder = pattern.parent();
  std::string mask = pattern.isRoot() ? "*.*" : pattern.name();
  if (pattern.isRoot() || (!hasWildcards(mask) && isFolder(pattern))) {
    folder = pattern;
    mask = "*.*";
  }
  std::vector<DirEntry> out;
  for (const FatFileInfo& f : volume_.list(enginePath(folder))) {
    if (!includeHidden && (f.attributes & kHiddenOrSystem)) continue;
    if (wildcardMatch(mask, f.name)) out.push_back(entryOf(f));
  }
  return out;
}

void FatDrive::makeDirectory(const DosPath& path) { volume_.makeFolder(enginePath(path)); }

void FatDrive::removeDirectory(const DosPath& path) { volume_.removeFolder(enginePath(path)); }

int FatDrive::deleteFiles(const DosPath& pattern) {
  std::vector<DirEntry> matches = list(pattern, false);
  DosPath folder = pattern.parent();
  if (!pattern.isRoot() && !hasWildcards(pattern.name()) && isFolder(pattern)) folder = pattern;
  int deleted = 0;
  std::optional<DosError> refused;
  for (const DirEntry& e : matches) {
    if (e.directory) continue;
    DosPath one = folder;
    one.parts.push_back(e.name);
    try {
      volume_.deleteFile(enginePath(one));
      ++deleted;
    } catch (const DosError& err) {
      if (!refused) refused = err;
    }
  }
  if (refused) throw *refused;
  if (deleted == 0) throw DosError(DosErrc::kFileNotFound);
  return deleted;
}

void FatDrive::removeEntry(const DosPath& path) {
  auto s = status(path);
  if (!s) throw DosError(DosErrc::kFileNotFound);
  std::string at = enginePath(path);
  if (s->directory) {
    volume_.removeFolder(at);
    return;
  }
  if (s->attributes & attr::kReadOnly) volume_.setAttributes(at, s->attributes & ~attr::kReadOnly);
  volume_.deleteFile(at);
}

void FatDrive::overwriteWithZeros(const DosPath& path) {
  if (!status(path)) return;
  volume_.overwriteWithZeros(enginePath(path));
}

bool FatDrive::sameFile(const DosPath& a, const DosPath& b) const {
  // One entry per 8.3 name in a folder: the same spelled path is the same file.
  auto x = spelled(a);
  auto y = spelled(b);
  return x && y && x->parts == y->parts;
}

void FatDrive::renameEntry(const DosPath& from, const DosPath& to) {
  volume_.rename(enginePath(from), enginePath(to));
}

std::uint8_t FatDrive::attributes(const DosPath& path) const {
  auto s = status(path);
  if (!s) throw DosError(DosErrc::kFileNotFound);
  return s->attributes;
}

void FatDrive::setAttributes(const DosPath& path, std::uint8_t attributes) {
  volume_.setAttributes(enginePath(path), attributes);
}

void FatDrive::setModified(const DosPath& path, std::time_t modified) {
  volume_.setModified(enginePath(path), static_cast<std::int64_t>(modified));
}

}  // namespace vex::dos::fat
