// A FAT image as a drive of the file layer: the operations a host-folder drive offers, by
// DOS path within the drive, served by a FatVolume. Contents go in and out through
// descriptors of memory files, as the layer's operations hand descriptors to commands.
// Every command ends with endCommand(), which writes the image in its safe order.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fs/fat/fat_check.h"
#include "dos/fs/fat/fat_format.h"
#include "dos/fs/fat/fat_volume.h"
#include "dos/fs/file_system.h"

namespace vex::dos::fat {

// What an existing name on the image is.
struct FatStatus {
  bool directory = false;
  std::uintmax_t size = 0;
  std::time_t modified = 0;
  std::uint8_t attributes = 0;
};

class FatDrive;

// New content for a file, written into a memory file and put on the image by commit;
// dropped otherwise.
class FatNewContent {
 public:
  FatNewContent(FatNewContent&& other) noexcept;
  FatNewContent& operator=(FatNewContent&&) = delete;
  ~FatNewContent();
  int fd() const { return fd_; }
  void commit();  // throws DosError

 private:
  friend class FatDrive;
  FatNewContent(FatDrive& drive, std::string path, int fd)
      : drive_(&drive), path_(std::move(path)), fd_(fd) {}
  FatDrive* drive_;
  std::string path_;
  int fd_ = -1;
};

class FatDrive {
 public:
  // Mounts the image (read-only when the file cannot be written). Throws DosError.
  FatDrive(const std::filesystem::path& image, char letter);

  char letter() const { return volume_.drive(); }
  bool readOnly() const { return volume_.readOnly(); }
  FatVolume& volume() { return volume_; }

  std::optional<FatStatus> status(const DosPath& path) const;
  bool isFolder(const DosPath& path) const;
  // The path as the image stores its names (upper case 8.3); nullopt when absent.
  std::optional<DosPath> spelled(const DosPath& path) const;

  // A descriptor of a memory file holding the content, at its start; the caller closes it.
  // kFileNotFound / kPathNotFound, kAccessDenied for a folder.
  int openForReading(const DosPath& path) const;
  FatNewContent writeFile(const DosPath& path);
  // New content that starts as the file's present content, positioned at its end.
  FatNewContent appendFile(const DosPath& path);

  // The layer's listing rules: a pattern's last part with DOS wildcards; no wildcard: the
  // entry itself, or a folder's entries for a folder's name.
  std::vector<DirEntry> list(const DosPath& pattern, bool includeHidden = false) const;

  void makeDirectory(const DosPath& path);
  void removeDirectory(const DosPath& path);
  // Every plain file that matches; folders, hidden and system files never match. The
  // deletable ones go even when another is refused; the refusal is thrown afterwards.
  int deleteFiles(const DosPath& pattern);
  void removeEntry(const DosPath& path);  // a file whatever its attributes, or an empty folder
  void overwriteWithZeros(const DosPath& path);  // nothing for an absent file
  bool sameFile(const DosPath& a, const DosPath& b) const;
  void renameEntry(const DosPath& from, const DosPath& to);
  std::uint8_t attributes(const DosPath& path) const;
  void setAttributes(const DosPath& path, std::uint8_t attributes);
  void setModified(const DosPath& path, std::time_t modified);

  std::uintmax_t freeBytes() const { return volume_.freeSpace().freeBytes(); }
  std::uintmax_t totalBytes() const { return volume_.freeSpace().totalBytes(); }
  std::optional<std::string> label() const { return volume_.label(); }
  void setLabel(std::string_view label) { volume_.setLabel(label); }
  std::uint32_t serial() const { return volume_.serial(); }

  CheckResult check() const { return checkVolume(volume_); }
  CheckResult mend(const MendOptions& options) { return mendVolume(volume_, options); }
  void format(const FormatOptions& options) { volume_.format(options); }

  void endCommand() { volume_.flush(); }

 private:
  friend class FatNewContent;
  static std::string enginePath(const DosPath& path);
  FatVolume volume_;
};

}  // namespace vex::dos::fat
