// All of the editor's file access: reading a DOS file, saving bytes to a DOS name atomically,
// and the folders, files and drives that the Open dialog lists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fs/file_system.h"

namespace vex::dos::editor {

// The largest file the editor holds in memory.
inline constexpr std::size_t kMaxEditBytes = 64u * 1024 * 1024;

// The bytes of an existing DOS file. Throws DosError: kFileNotFound, kPathNotFound,
// kInvalidDrive, kAccessDenied for a folder, a device or a file past kMaxEditBytes.
std::string readDosFile(const FileSystem& files, std::string_view dosName);

// Throws what makes a name unusable for EDIT before it starts: kInvalidDrive, kPathNotFound
// for a missing folder, kAccessDenied for a folder or a device, kBadFileName.
void checkEditableName(const FileSystem& files, std::string_view dosName);

// Whether a DOS name is an existing file; never throws.
bool dosFileExists(const FileSystem& files, std::string_view dosName);

// Whether a DOS name is an existing folder; never throws.
bool dosFolderExists(const FileSystem& files, std::string_view dosName);

// Saves bytes under a DOS name: written aside and renamed into place, so the old content
// stays whole when anything fails. The restriction level is asked first (kRestricted);
// a read-only file or a folder is kAccessDenied; disk errors as the host reports them.
void saveDosFile(FileSystem& files, std::string_view dosName, std::string_view bytes);

// The full DOS path of a name ("C:\DOCS\README.TXT").
std::string fullDosName(const FileSystem& files, std::string_view dosName);

struct FolderListing {
  std::string folder;                // "C:\DOCS"
  std::vector<std::string> files;    // names that match the pattern, sorted
  std::vector<std::string> folders;  // subfolders, ".." first when not at the root
  std::vector<char> drives;
};
// Lists a folder for the Open dialog; pattern is a DOS name with wildcards ("C:\*.TXT").
FolderListing listFolder(const FileSystem& files, std::string_view pattern);

}  // namespace vex::dos::editor
