#include "dos/fs/resolver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vex::dos {
namespace {

namespace fs = std::filesystem;
using Status = Resolution::Status;

// Exact host names only, with a hook run before each part is looked up: a test can change
// the tree between the steps of one walk.
class HookedMatcher final : public NameMatcher {
 public:
  std::function<void(std::string_view part)> beforeMatch;
  std::string match(int folder, const struct stat&, std::string_view part) const override {
    if (beforeMatch) beforeMatch(part);
    const std::string name(part);
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? name : std::string();
  }
};

class ResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "vex-resolver-XXXXXX").string();
    base_ = mkdtemp(templ.data());
    base_ = fs::canonical(base_);
    drive_ = base_ / "drive";
    outside_ = base_ / "outside";
    fs::create_directories(drive_ / "sub" / "deep");
    fs::create_directories(outside_);
    std::ofstream(drive_ / "sub" / "in.txt") << "in";
    std::ofstream(outside_ / "secret.txt") << "secret";
    root_ = ::open(drive_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root_, 0);
  }
  void TearDown() override {
    ::close(root_);
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  Resolution resolve(const std::vector<std::string>& parts) {
    return Resolver(root_, drive_.string(), matcher_).resolve(parts);
  }

  fs::path base_, drive_, outside_;
  int root_ = -1;
  HookedMatcher matcher_;
};

TEST_F(ResolverTest, HostileTrees) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& drive, const fs::path& outside)> make;
    std::vector<std::string> parts;
    Status status;
  };
  const Case cases[] = {
      {"link to /",
       [](auto& d, auto&) { fs::create_directory_symlink("/", d / "l"); },
       {"l", "etc"},
       Status::kOutside},
      {"link to the outside folder",
       [](auto& d, auto& o) { fs::create_directory_symlink(o, d / "l"); },
       {"l", "secret.txt"},
       Status::kOutside},
      {"relative link above the root",
       [](auto& d, auto&) { fs::create_directory_symlink("..", d / "l"); },
       {"l", "outside", "secret.txt"},
       Status::kOutside},
      {"relative link climbing out from a subfolder",
       [](auto& d, auto&) { fs::create_directory_symlink("../../outside", d / "sub" / "l"); },
       {"sub", "l", "secret.txt"},
       Status::kOutside},
      {"file link to an outside file",
       [](auto& d, auto& o) { fs::create_symlink(o / "secret.txt", d / "l"); },
       {"l"},
       Status::kOutside},
      {"dangling link outside",
       [](auto& d, auto& o) { fs::create_symlink(o / "nothing", d / "l"); },
       {"l"},
       Status::kOutside},
      {"loop",
       [](auto& d, auto&) {
         fs::create_symlink("b", d / "a");
         fs::create_symlink("a", d / "b");
       },
       {"a"},
       Status::kBroken},
      {"chain that ends outside",
       [](auto& d, auto& o) {
         fs::create_symlink("b", d / "a");
         fs::create_directory_symlink(o, d / "b");
       },
       {"a", "secret.txt"},
       Status::kOutside},
      {"magic link of the process",
       [](auto& d, auto&) { fs::create_directory_symlink("/proc/self/root", d / "l"); },
       {"l", "etc"},
       Status::kOutside},
      {"relative link staying inside",
       [](auto& d, auto&) { fs::create_directory_symlink("sub", d / "l"); },
       {"l", "in.txt"},
       Status::kFound},
      {"absolute link back inside",
       [](auto& d, auto&) { fs::create_symlink(d / "sub" / "in.txt", d / "l"); },
       {"l"},
       Status::kFound},
      {"link up and down inside",
       [](auto& d, auto&) { fs::create_symlink("../../sub/in.txt", d / "sub" / "deep" / "l"); },
       {"sub", "deep", "l"},
       Status::kFound},
      {"a file used as a folder",
       [](auto&, auto&) {},
       {"sub", "in.txt", "x"},
       Status::kMissingFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"l", "a", "b"}) {
      fs::remove(drive_ / name);
      fs::remove(drive_ / "sub" / name);
      fs::remove(drive_ / "sub" / "deep" / name);
    }
    c.make(drive_, outside_);
    const Resolution r = resolve(c.parts);
    EXPECT_EQ(r.status, c.status);
    if (r.status == Status::kFound) {
      // The object found is the file inside the drive.
      char target[PATH_MAX] = {};
      const std::string self = "/proc/self/fd/" + std::to_string(r.object.get());
      ASSERT_GT(::readlink(self.c_str(), target, sizeof target - 1), 0);
      EXPECT_EQ(fs::path(target), drive_ / "sub" / "in.txt");
    }
  }
}

// A folder swapped for a link out of the drive after the walk has passed its name: the walk
// holds the folder it opened and never reads the link.
TEST_F(ResolverTest, AFolderSwappedMidWalkIsNeverFollowed) {
  fs::create_directories(outside_ / "deep");
  std::ofstream(outside_ / "deep" / "in.txt") << "outside";
  fs::create_directories(drive_ / "sub" / "deep");
  std::ofstream(drive_ / "sub" / "deep" / "in.txt") << "inside";
  bool swapped = false;
  matcher_.beforeMatch = [&](std::string_view part) {
    if (part != "deep" || swapped) return;
    swapped = true;
    fs::rename(drive_ / "sub", base_ / "moved");
    fs::create_directory_symlink(outside_, drive_ / "sub");
  };
  const Resolution r = resolve({"sub", "deep", "in.txt"});
  ASSERT_TRUE(swapped);
  ASSERT_EQ(r.status, Status::kFound);
  char content[16] = {};
  const std::string self = "/proc/self/fd/" + std::to_string(r.object.get());
  const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_GT(::read(fd, content, sizeof content - 1), 0);
  ::close(fd);
  EXPECT_STREQ(content, "inside");

  // A new walk sees the link and refuses it.
  matcher_.beforeMatch = nullptr;
  EXPECT_EQ(resolve({"sub", "deep", "in.txt"}).status, Status::kOutside);
}

TEST_F(ResolverTest, MissingPartsAndTheRoot) {
  const Resolution root = resolve({});
  EXPECT_EQ(root.status, Status::kFound);
  EXPECT_TRUE(root.directory());
  const Resolution missing = resolve({"sub", "new.txt"});
  EXPECT_EQ(missing.status, Status::kMissingName);
  EXPECT_EQ(missing.name, "new.txt");
  EXPECT_TRUE(missing.folder.valid());
  EXPECT_EQ(resolve({"nothing", "new.txt"}).status, Status::kMissingFolder);
}

// Far deeper than the host's PATH_MAX: every step is relative to a descriptor.
TEST_F(ResolverTest, DepthBeyondTheHostsPathLimit) {
  std::vector<std::string> parts;
  int dir = ::open(drive_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string name(200, 'd');
  for (int i = 0; i < 30; ++i) {  // 30 * 201 bytes > 4096
    ASSERT_EQ(::mkdirat(dir, name.c_str(), 0777), 0);
    const int next = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    dir = next;
    parts.push_back(name);
  }
  const int file = ::openat(dir, "end.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ::close(file);
  ::close(dir);
  parts.push_back("end.txt");
  EXPECT_EQ(resolve(parts).status, Status::kFound);
}

}  // namespace
}  // namespace vex::dos
