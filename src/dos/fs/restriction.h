// The restriction level of a DOS session and the operations on drives that each level
// forbids. The file layer checks every change to a drive against it, whoever asks; the
// interpreter checks the operations a command row declares before the command starts.
#pragma once

#include <string_view>

namespace vex::dos {

// Operations on a drive, as bits, so that a command row can declare the set it may do.
using FileOps = unsigned;
namespace ops {
inline constexpr FileOps kNone = 0;
inline constexpr FileOps kRemoveFolder = 1u << 0;
inline constexpr FileOps kFormatDriveC = 1u << 1;
inline constexpr FileOps kDeleteFile = 1u << 2;
inline constexpr FileOps kFormatDrive = 1u << 3;  // any drive but C:
inline constexpr FileOps kCreate = 1u << 4;       // a new file or folder
inline constexpr FileOps kWrite = 1u << 5;        // new content for an existing file
inline constexpr FileOps kRename = 1u << 6;
inline constexpr FileOps kMove = 1u << 7;
inline constexpr FileOps kSetAttributes = 1u << 8;
inline constexpr FileOps kSetLabel = 1u << 9;
}  // namespace ops

// The level exactly as the settings hold it: 1, 2 and 3 restrict; any other value (0, 2.5)
// restricts nothing.
class Restriction {
 public:
  Restriction() = default;
  explicit Restriction(float level) : level_(level) {}
  float level() const { return level_; }
  // The operations this level forbids.
  FileOps forbidden() const;
  bool forbids(FileOps wanted) const { return (forbidden() & wanted) != 0; }
  // Throws DosError(kRestricted) when any of the operations is forbidden.
  void require(FileOps wanted) const;

 private:
  float level_ = 0;
};

// What a refusal shows, outside the shell's own screen too.
inline constexpr std::string_view kRestrictedMessage =
    "Security Restrictions: This command not allowed!";

}  // namespace vex::dos
