// The host file layer: a planned failure hits exactly the call it names, and a whole-file
// replacement never writes through a planted link, keeps the old file's mode and leaves
// nothing behind when it fails.
#include "dos/fs/host_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "dos/dos_fixture.h"

namespace vex::dos::host_io {
namespace {

namespace fs = std::filesystem;
using dos::testing::DosFixture;

class HostIo : public DosFixture {
 protected:
  fs::path path(const std::string& name) const { return scratch() / "C" / name; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(scratch() / "C")) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(HostIo, APlanFailsTheCallItNamesAndNoOther) {
  struct Case {
    bool sticky;
    std::vector<int> results;  // of five renames back and forth
  };
  for (const Case& tc : {Case{false, {0, -1, 0, 0, 0}}, Case{true, {0, -1, -1, -1, -1}}}) {
    write("A", "a");
    ScopedFaultPlan plan(FaultPlan{Op::kRename, 2, ENOSPC, tc.sticky});
    std::vector<int> results;
    for (int i = 0; i < 5; ++i) {
      errno = 0;
      const bool forth = exists("A");
      const int result = rename(path(forth ? "A" : "B").c_str(), path(forth ? "B" : "A").c_str());
      results.push_back(result);
      const int err = errno;
      if (result != 0) {
        EXPECT_EQ(err, ENOSPC);
      }
    }
    EXPECT_EQ(results, tc.results) << tc.sticky;
    EXPECT_EQ(callCounts().of(Op::kRename), 5);
    EXPECT_EQ(callCounts().of(Op::kWrite), 0);
    fs::remove(path("A"));
    fs::remove(path("B"));
  }
  // No plan: nothing fails.
  write("A", "a");
  EXPECT_EQ(rename(path("A").c_str(), path("B").c_str()), 0);
}

TEST_F(HostIo, AFailingCloseStillReleasesTheDescriptor) {
  const int fd = open(path("F").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ScopedFaultPlan plan(FaultPlan{Op::kClose, 1, EIO, false});
  EXPECT_EQ(close(fd), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST_F(HostIo, ReplaceFileNeverWritesThroughALinkAtItsTemporaryName) {
  write("OUTSIDE", "not to be touched");
  write("SETUP.DAT", "old");
  // Whatever the temporary name, a link planted at it is removed, not followed.
  const fs::path temp = path(".vex:new.SETUP.DAT");
  fs::create_symlink(path("OUTSIDE"), temp);
  EXPECT_EQ(replaceFile(path("SETUP.DAT"), "new"), 0);
  EXPECT_EQ(read("SETUP.DAT"), "new");
  EXPECT_EQ(read("OUTSIDE"), "not to be touched");
  EXPECT_EQ(names(), (std::vector<std::string>{"OUTSIDE", "SETUP.DAT"}));
}

TEST_F(HostIo, ReplaceFileKeepsTheModeOfTheFileItReplaces) {
  write("F", "old");
  ::chmod(path("F").c_str(), 0640);
  EXPECT_EQ(replaceFile(path("F"), "new"), 0);
  struct stat st {};
  ASSERT_EQ(::stat(path("F").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(HostIo, ReplaceFileThatFailsLeavesTheOldFileAndNothingElse) {
  for (Op op : {Op::kOpen, Op::kWrite, Op::kSync, Op::kClose, Op::kRename}) {
    write("F", "old");
    {
      ScopedFaultPlan plan(FaultPlan{op, 1, ENOSPC, false});
      EXPECT_EQ(replaceFile(path("F"), "new content"), ENOSPC) << opName(op);
    }
    EXPECT_EQ(read("F"), "old") << opName(op);
    EXPECT_EQ(names(), (std::vector<std::string>{"F"})) << opName(op);
  }
}

}  // namespace
}  // namespace vex::dos::host_io
