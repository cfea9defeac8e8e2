// A process killed with SIGKILL in the middle of long writes onto an image: fsck.fat finds
// at most lost clusters, and every file it finds reads back whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "dos/fs/fat/fat_volume.h"
#include "fat_image_fixture.h"

namespace vex::dos::fat {
namespace {

using testing::FatImageTest;
using testing::patterned;

// What fsck.fat -n may say about an image left by a kill: lost clusters, nothing else. A
// kill between the writes of the first FAT and its copy leaves the copy one step older,
// which the checker mends from the first; nothing in the volume is lost by it.
bool onlyLostClusters(const testing::ToolRun& r, std::string& why) {
  if (r.status == 0) return true;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line.rfind("fsck.fat ", 0) == 0 || line.find("Reclaimed") == 0 ||
        line == "Leaving filesystem unchanged." || line == "FATs differ but appear to be intact." ||
        line == "  Using first FAT." || line.find(" files, ") != std::string::npos)
      continue;
    why = line;
    return false;
  }
  return true;
}

TEST_F(FatImageTest, AKillDuringLargeWritesLeavesAtMostLostClusters) {
  // Kill times spread over the run, so some land in data, some in the FAT, some in entries.
  for (int delayMs : {3, 10, 25, 50, 90, 140}) {
    SCOPED_TRACE(delayMs);
    auto image = makeImage("disk.img", "-F 16", 32768);
    {
      FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
      v.writeFile("\\KEEP.BIN", patterned(300000, 99));
      v.makeFolder("\\OUT");
    }
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        FatVolume v(image, ImageFile::Mode::kReadWrite, 'A');
        for (int round = 0;; ++round) {
          for (int i = 0; i < 6; ++i) {
            std::string name = "\\OUT\\F" + std::to_string(i) + ".BIN";
            v.writeFile(name, patterned(std::size_t(1500000 + 1000 * i), unsigned(round + i)));
            v.flush();
          }
          v.writeFile("\\KEEP.BIN", patterned(300000 + std::size_t(round), 99));
          v.deleteFile("\\OUT\\F0.BIN");
          v.makeFolder("\\OUT\\SUB");
          v.rename("\\OUT\\F1.BIN", "\\OUT\\SUB\\F1.BIN");  // a move between folders
          v.flush();
          v.deleteFile("\\OUT\\SUB\\F1.BIN");
          v.removeFolder("\\OUT\\SUB");
          v.flush();
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    auto r = check(image);
    std::string why;
    EXPECT_TRUE(onlyLostClusters(r, why)) << why << "\n" << r.output;
    // Whatever entries survived point at whole, readable files; a refusal says which.
    try {
      FatVolume v(image, ImageFile::Mode::kReadOnly, 'A');
      auto keep = v.readFile("\\KEEP.BIN");
      EXPECT_GE(keep.size(), 300000u);
      for (const auto& f : v.list("\\OUT")) {
        if (f.directory()) continue;  // OUT\SUB, made and removed each round
        SCOPED_TRACE(f.name);
        EXPECT_EQ(v.readFile("\\OUT\\" + f.name).size(), f.size);
      }
    } catch (const DosError& e) {
      ADD_FAILURE() << "reading back after the kill: " << e.what() << "\n" << r.output;
    }
  }
}

}  // namespace
}  // namespace vex::dos::fat
