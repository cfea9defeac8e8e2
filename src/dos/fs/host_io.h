// The host file calls of the code that writes files (settings, the hand-off batch, COPY,
// MOVE, the undelete store, DESTROY), in one place so that a test can make the n-th call of
// a kind fail as a full disk or a refused permission would, and see what is left on disk.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vex::dos::host_io {

enum class Op { kOpen, kWrite, kSync, kClose, kRename, kUnlink };
inline constexpr std::size_t kOpCount = 6;
const char* opName(Op op);

// The system calls' own contract: -1 (or a negative count) with errno set on failure.
int open(const char* path, int flags, mode_t mode = 0);
ssize_t write(int fd, const void* data, std::size_t size);
ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset);
ssize_t copyFileRange(int in, int out, std::size_t size);
ssize_t sendFile(int out, int in, std::size_t size);
int fsync(int fd);
int fdatasync(int fd);
// The descriptor is released even when the close reports a failure, as on Linux.
int close(int fd);
int rename(const char* from, const char* to);
// Fails with EEXIST when to exists (where the file system can tell; else a plain rename
// after a look).
int renameNoReplace(const char* from, const char* to);
int unlink(const char* path);
// The same calls relative to a folder's descriptor (counted as open, rename and unlink; a
// link of a finished temporary into its place counts as a rename).
int openat(int folder, const char* name, int flags, mode_t mode = 0);
int renameat(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags = 0);
int linkTemporary(int fd, int folder, const char* name);
int unlinkat(int folder, const char* name, int flags = 0);

// Writes all of bytes; 0, or the errno of the failing write.
int writeAll(int fd, std::string_view bytes);

// Replaces file with content: written to temp (beside it), flushed to the disk, then renamed
// over it, so a reader sees the old or the new content, never a part. The new file keeps the
// mode of the one it replaces. 0, or the errno of the failing step; nothing is left behind
// on failure. Without temp, a name beside the file that no DOS name can reach.
int replaceFile(const std::filesystem::path& file, std::string_view content,
                const std::filesystem::path& temp);
int replaceFile(const std::filesystem::path& file, std::string_view content);

// For tests: a planned failure. The nth call of op counted from when the plan is set
// (1 is the first) fails with error; with sticky, every later call of op fails too.
struct FaultPlan {
  Op op = Op::kWrite;
  int nth = 1;
  int error = 0;
  bool sticky = false;
};

struct CallCounts {
  std::array<int, kOpCount> calls{};
  int of(Op op) const { return calls[static_cast<std::size_t>(op)]; }
};

// Sets or clears the plan and restarts the counts. With no plan set nothing ever fails.
// Process-wide and not thread-safe: for single-threaded tests.
void setFaultPlan(std::optional<FaultPlan> plan);
// The calls of each kind since the plan was last set or cleared.
CallCounts callCounts();

// Sets a plan for the life of a scope (nullopt only counts).
class ScopedFaultPlan {
 public:
  explicit ScopedFaultPlan(std::optional<FaultPlan> plan) { setFaultPlan(plan); }
  ~ScopedFaultPlan() { setFaultPlan(std::nullopt); }
  ScopedFaultPlan(const ScopedFaultPlan&) = delete;
  ScopedFaultPlan& operator=(const ScopedFaultPlan&) = delete;
};

}  // namespace vex::dos::host_io
