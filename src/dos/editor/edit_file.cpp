#include "dos/editor/edit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "dos/fs/host_io.h"
#include "dos/session.h"

namespace vex::dos::editor {

namespace {

void checkName(std::string_view dosName) {
  if (unusableName(dosName) || hasWildcards(dosName)) throw DosError(DosErrc::kBadFileName);
  // A device is no file to edit: reading CON would wait for the keyboard, and saving to NUL
  // would make a host file of that name.
  if (deviceOf(dosName) != Device::kNone) throw DosError(DosErrc::kAccessDenied);
}

}  // namespace

std::string readDosFile(const FileSystem& files, std::string_view dosName) {
  checkName(dosName);
  // The file layer opens without blocking and turns away anything but a plain file.
  const UniqueFd in = files.openForReading(dosName);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) throw DosError(hostError(errno));
  if (!S_ISREG(st.st_mode)) throw DosError(DosErrc::kAccessDenied);
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxEditBytes) {
    throw DosError(DosErrc::kAccessDenied, "File too large to edit");
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DosError(hostError(errno));
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxEditBytes) {
      throw DosError(DosErrc::kAccessDenied, "File too large to edit");
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

void checkEditableName(const FileSystem& files, std::string_view dosName) {
  const DosPath path = files.absolute(dosName);
  if (files.isFolder(dosName)) throw DosError(DosErrc::kAccessDenied);
  if (!path.isRoot() && !files.isFolder(path.parent().text())) {
    throw DosError(DosErrc::kPathNotFound);
  }
  checkName(dosName);
}

bool dosFileExists(const FileSystem& files, std::string_view dosName) {
  try {
    checkName(dosName);
    const auto status = files.status(files.absolute(dosName));
    return status && !status->directory;
  } catch (const DosError&) {
    return false;
  }
}

bool dosFolderExists(const FileSystem& files, std::string_view dosName) {
  return files.isFolder(dosName);
}

void saveDosFile(FileSystem& files, std::string_view dosName, std::string_view bytes) {
  checkName(dosName);
  // Written aside and put in place whole; the file layer refuses it where the level forbids.
  NewContent content = files.writeFile(files.absolute(dosName));
  if (const int err = host_io::writeAll(content.fd(), bytes)) {
    throw DosError(err == ENOSPC || err == EDQUOT ? DosErrc::kDiskFull : hostError(err));
  }
  content.commit();
}

std::string fullDosName(const FileSystem& files, std::string_view dosName) {
  return files.absolute(dosName).text();
}

FolderListing listFolder(const FileSystem& files, std::string_view pattern) {
  const DosPath path = files.absolute(pattern);
  FolderListing listing;
  listing.folder = path.parent().text();
  if (!path.parent().isRoot()) listing.folders.push_back("..");
  for (const DirEntry& e : files.list(pattern)) {
    if (!e.directory) listing.files.push_back(e.name);
  }
  DosPath all = path.parent();
  all.parts.push_back("*.*");
  for (const DirEntry& e : files.list(all.text())) {
    if (e.directory && e.name != "." && e.name != "..") listing.folders.push_back(e.name);
  }
  auto byName = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) <
             std::toupper(static_cast<unsigned char>(y));
    });
  };
  std::sort(listing.files.begin(), listing.files.end(), byName);
  std::sort(listing.folders.begin() + (path.parent().isRoot() ? 0 : 1), listing.folders.end(),
            byName);
  listing.drives = files.drives();
  return listing;
}

}  // namespace vex::dos::editor
