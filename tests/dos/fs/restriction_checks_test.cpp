// Every change to a drive passes the restriction level, whichever operation asks for it: a
// refused one throws kRestricted and leaves both drives exactly as they were.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "dos/fs/file_system.h"
#include "dos/fs/volume_label.h"

namespace vex::dos {
namespace {

namespace fs = std::filesystem;

// Every host entry under a folder with its content ("/" for a folder), stores included.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    if (e.is_directory()) {
      tree[name] = "/";
    } else {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      tree[name] = text.str();
    }
  }
  return tree;
}

struct Operation {
  const char* what;
  float firstRefusedAt;  // 0: never refused
  std::function<void(FileSystem&)> run;
};

const Operation kOperations[] = {
    {"remove a folder", 1, [](FileSystem& f) { f.removeDirectory("EMPTY"); }},
    {"delete a file", 2, [](FileSystem& f) { f.deleteFiles("A.TXT"); }},
    {"delete past the undelete store", 2, [](FileSystem& f) { f.deleteFiles("A.TXT", true); }},
    {"remove one entry", 2, [](FileSystem& f) { f.removeEntry(f.absolute("A.TXT")); }},
    {"overwrite with zeros", 2, [](FileSystem& f) { f.overwriteWithZeros(f.absolute("A.TXT")); }},
    {"purge the undelete store", 2, [](FileSystem& f) { f.purgeDeleted('C'); }},
    {"make a folder", 3, [](FileSystem& f) { f.makeDirectory("NEW"); }},
    {"create a file", 3,
     [](FileSystem& f) {
       NewContent c = f.writeFile(f.absolute("NEW.TXT"));
       c.commit();
     }},
    {"replace a file's content", 3,
     [](FileSystem& f) {
       NewContent c = f.writeFile(f.absolute("A.TXT"));
       c.commit();
     }},
    {"empty a file in place", 3, [](FileSystem& f) { f.openForWriting(f.absolute("A.TXT")); }},
    {"append to a file", 3, [](FileSystem& f) { f.openForAppending(f.absolute("A.TXT")); }},
    {"create by appending", 3, [](FileSystem& f) { f.openForAppending(f.absolute("NEW.TXT")); }},
    {"rename", 3, [](FileSystem& f) { f.renameEntry(f.absolute("A.TXT"), f.absolute("B.TXT")); }},
    {"move into a folder", 3,
     [](FileSystem& f) { f.renameEntry(f.absolute("A.TXT"), f.absolute("EMPTY\\A.TXT")); }},
    {"move to another drive", 3,
     [](FileSystem& f) { f.moveToDrive(f.absolute("A.TXT"), f.absolute("D:\\A.TXT")); }},
    {"set attributes", 3,
     [](FileSystem& f) { f.setAttributes(f.absolute("A.TXT"), attr::kHidden); }},
    {"set the time", 3, [](FileSystem& f) { f.setModified(f.absolute("A.TXT"), 1000000000); }},
    {"set the label", 3, [](FileSystem& f) { setVolumeLabel(f, 'C', "WORK"); }},
    {"read a file", 0, [](FileSystem& f) { f.openForReading(f.absolute("A.TXT")); }},
    {"list a folder", 0, [](FileSystem& f) { f.list("*.*", true); }},
    {"change folder", 0, [](FileSystem& f) { f.changeDirectory("EMPTY"); }},
};

class RestrictionChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "vex-restrict-XXXXXX").string();
    base_ = mkdtemp(templ.data());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  // A fresh pair of drives for each row.
  void fresh() {
    std::error_code ec;
    fs::remove_all(base_ / "C", ec);
    fs::remove_all(base_ / "D", ec);
    fs::create_directories(base_ / "C" / "EMPTY");
    fs::create_directories(base_ / "D");
    std::ofstream(base_ / "C" / "A.TXT") << "alpha";
    files_ = std::make_unique<FileSystem>();
    files_->mount('C', base_ / "C");
    files_->mount('D', base_ / "D");
    files_->setCurrentDrive('C');
  }
  std::map<std::string, std::string> tree() const {
    auto all = snapshot(base_);
    return all;
  }

  fs::path base_;
  std::unique_ptr<FileSystem> files_;
};

TEST_F(RestrictionChecks, EachLevelRefusesItsOperationsAndChangesNothing) {
  for (const float level : {0.0f, 1.0f, 2.0f, 2.5f, 3.0f}) {
    for (const Operation& op : kOperations) {
      SCOPED_TRACE(std::string(op.what) + " at level " + std::to_string(level));
      fresh();
      files_->setRestriction(Restriction(level));
      const auto before = tree();
      const bool refused = op.firstRefusedAt != 0 && (level == 1 || level == 2 || level == 3) &&
                           level >= op.firstRefusedAt;
      if (refused) {
        try {
          op.run(*files_);
          ADD_FAILURE() << "allowed";
        } catch (const DosError& e) {
          EXPECT_EQ(e.code(), DosErrc::kRestricted);
        }
        EXPECT_EQ(tree(), before);
      } else {
        EXPECT_NO_THROW(op.run(*files_));
      }
    }
  }
}

// The shell's own file work is not a command: nothing refuses it.
TEST_F(RestrictionChecks, TheShellsOwnWorkIsNeverRefused) {
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.what);
    fresh();
    files_->setRestriction(Restriction(3));
    const FileSystem::Unrestricted own(*files_);
    EXPECT_NO_THROW(op.run(*files_));
  }
  fresh();
  files_->setRestriction(Restriction(3));
  { const FileSystem::Unrestricted own(*files_); }
  EXPECT_THROW(files_->makeDirectory("NEW"), DosError);  // only while the guard lives
}

}  // namespace
}  // namespace vex::dos
