// Drives mapped onto host folders: DOS paths, the current drive and folders, case-insensitive
// lookup confined to the mounted folder, DOS attributes, and the file operations with DOS
// errors. Only this layer touches host paths for DOS names.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fs/attribute_store.h"
#include "dos/fs/dos_error.h"
#include "dos/fs/restriction.h"
#include "dos/fs/undelete_store.h"

namespace vex::dos {

namespace fs = std::filesystem;

// DOS attribute bits.
namespace attr {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;
}  // namespace attr

// An absolute DOS path: a drive and its folder names from the root, . and .. folded.
struct DosPath {
  char drive = 'C';                // upper case
  std::vector<std::string> parts;  // as typed (case kept), no empty parts
  // "C:\" or "C:\DOS\FILE.TXT", parts upper-cased.
  std::string text() const;
  bool isRoot() const { return parts.empty(); }
  DosPath parent() const;
  std::string name() const { return parts.empty() ? std::string() : parts.back(); }
};

struct DirEntry {
  std::string name;  // the host name, as DOS shows it
  fs::path host;
  bool directory = false;
  std::uintmax_t size = 0;
  std::time_t modified = 0;
  std::uint8_t attributes = 0;
};

class FileSystem {
 public:
  // Mounts a host folder (which must exist) as a drive letter A..Z.
  void mount(char drive, const fs::path& hostFolder);
  bool mounted(char drive) const;
  std::vector<char> drives() const;
  const fs::path& hostRoot(char drive) const;

  char currentDrive() const { return current_; }
  void setCurrentDrive(char drive);  // kInvalidDrive when not mounted
  // The current folder of a drive without its letter: "\" or "\DOS".
  std::string currentFolder(char drive) const;
  // Drive letter, colon, backslash and path: "C:\" or "C:\DOS".
  std::string queryCurrentDirectory() const;

  // Makes a DOS name absolute against the current drive and folder. Slashes count as
  // backslashes only where DOS takes them; kInvalidDrive for an unmounted drive.
  DosPath absolute(std::string_view dosName) const;

  // The host entry for an existing DOS path, found case-insensitively part by part;
  // nullopt when absent. Never a path outside the drive's folder (a link leaving it
  // reads as absent for lookups and throws kOutsideDrive for use).
  std::optional<fs::path> find(const DosPath& path) const;
  // The host path at which to create or replace the last part: the parent must exist
  // (kPathNotFound), an existing entry's host spelling is reused. kAccessDenied for a
  // folder or a read-only file, kBadFileName for a name DOS cannot hold.
  fs::path hostPathForCreate(const DosPath& path) const;
  // Host path of an existing file (kFileNotFound / kPathNotFound / kAccessDenied for a folder).
  fs::path existingFile(std::string_view dosName) const;
  // Whether a DOS name is an existing folder on its drive; never throws.
  bool isFolder(std::string_view dosName) const;

  // Entries of a folder matching the last part of a pattern with DOS wildcards
  // (no wildcard: the entry itself; a folder name: the folder's entries). Entries with
  // hidden or system attributes are included only when includeHidden.
  std::vector<DirEntry> list(std::string_view pattern, bool includeHidden = false) const;

  void changeDirectory(std::string_view path);  // a drive letter changes that drive's folder
  void makeDirectory(std::string_view path);
  void removeDirectory(std::string_view path);
  // Deletes every file that matches; kFileNotFound when none does, kAccessDenied for a
  // read-only one. Deleted files go to the drive's undelete store unless bypassStore.
  // Folders, hidden and system files never match. The deletable files are deleted even
  // when another is refused or fails; the refusal or failure is thrown afterwards.
  int deleteFiles(std::string_view pattern, bool bypassStore = false);

  // Read-only comes from the host's owner write permission (files only); archive, hidden
  // and system from the attribute store. A file with nothing stored reads as archive.
  std::uint8_t attributes(const fs::path& host) const;
  void setAttributes(const fs::path& host, std::uint8_t attributes);

  // The undelete store. deletedFiles takes a pattern as list does and gives the held files
  // deleted from that folder whose names match, oldest first.
  std::vector<UndeleteEntry> deletedFiles(std::string_view pattern) const;
  // Moves a held file back to its folder and name: kPathNotFound when the folder is gone,
  // kFileExists when the name is taken again.
  void undelete(const UndeleteEntry& entry);
  void purgeDeleted(char drive);

  // The session's restriction level; every change to a drive is checked against it.
  const Restriction& restriction() const { return restriction_; }
  void setRestriction(Restriction restriction) { restriction_ = restriction; }

  // For tests and file systems without extended attributes.
  void setAttributeMode(AttributeStore::Mode mode) { attributeStore_ = AttributeStore(mode); }
  void setUndeleteLimits(UndeleteStore::Limits limits) { undeleteLimits_ = limits; }

 private:
  struct Drive {
    fs::path root;                       // canonical host folder
    std::string folder;                  // current folder, "\" or "\DOS"
    std::vector<std::string> hostParts;  // the current folder's names as the host spells them
  };
  const Drive& drive(char letter) const;
  UndeleteStore undeleteStore(char letter) const;
  std::map<char, Drive> drives_;
  char current_ = 'C';
  Restriction restriction_;
  AttributeStore attributeStore_;
  UndeleteStore::Limits undeleteLimits_;
};

// The DOS cause of a host errno; missing is the cause for ENOENT.
DosErrc hostError(int err, DosErrc missing = DosErrc::kFileNotFound);
// Whether a single name part may be created: no control characters, no < > | " : * ? \ /.
bool validDosName(std::string_view name);

// DOS wildcard matching of one name: name and pattern split at the last dot into an 8 and a
// 3 character field; ? matches any character or the padding, * the rest of its field.
// A pattern without a dot has an empty extension field, so "*" means "*.". Longer host
// names are matched the same way with their fields kept whole.
bool wildcardMatch(std::string_view pattern, std::string_view name);
bool hasWildcards(std::string_view name);

}  // namespace vex::dos
