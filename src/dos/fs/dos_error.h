// DOS errors: a failing DOS operation throws DosError with its cause; each caller turns the
// cause into the message its user knows (the shell's runtime messages, the DOS commands').
#pragma once

#include <stdexcept>
#include <string>

namespace vex::dos {

enum class DosErrc {
  kFileNotFound,       // no file matches
  kPathNotFound,       // a folder in the path does not exist
  kAccessDenied,       // read-only file, host permission, a folder where a file is wanted
  kFileExists,         // make a folder or file whose name exists
  kDirectoryNotEmpty,  // remove a folder that holds entries
  kCurrentDirectory,   // remove the current folder
  kInvalidDrive,       // a drive letter that is not mounted
  kBadFileName,        // a name DOS cannot hold
  kDiskFull,
  kTooManyFiles,
  kNotReady,
  kOutsideDrive,       // a path or link that would leave the mounted folder
  kRestricted,         // the session's restriction level forbids the operation
};

// The message DOS commands print for a cause ("File not found", "Access denied", ...).
const char* dosMessage(DosErrc code);

class DosError : public std::runtime_error {
 public:
  explicit DosError(DosErrc code) : std::runtime_error(dosMessage(code)), code_(code) {}
  DosError(DosErrc code, const std::string& message) : std::runtime_error(message), code_(code) {}
  DosErrc code() const { return code_; }

 private:
  DosErrc code_;
};

inline const char* dosMessage(DosErrc code) {
  switch (code) {
    case DosErrc::kFileNotFound: return "File not found";
    case DosErrc::kPathNotFound: return "Path not found";
    case DosErrc::kAccessDenied: return "Access denied";
    case DosErrc::kFileExists: return "Unable to create directory";
    case DosErrc::kDirectoryNotEmpty: return "Invalid path, not directory,\r\nor directory not empty";
    case DosErrc::kCurrentDirectory: return "Attempt to remove current directory";
    case DosErrc::kInvalidDrive: return "Invalid drive specification";
    case DosErrc::kBadFileName: return "Invalid filename";
    case DosErrc::kDiskFull: return "Insufficient disk space";
    case DosErrc::kTooManyFiles: return "Too many open files";
    case DosErrc::kNotReady: return "Not ready reading drive";
    case DosErrc::kOutsideDrive: return "Access denied";
    case DosErrc::kRestricted: return "Security Restrictions: This command not allowed!";
  }
  return "General failure";
}

}  // namespace vex::dos
