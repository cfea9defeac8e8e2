// Wrapped commands typed at VEX>, answered, handed to DOS and run on a fixture folder by the
// real vex binary: the host files show that each built line did what its user meant.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct Case {
  const char* name;
  std::function<void(const fs::path& c)> prepare;
  const char* keys;  // typed at VEX>, then one key for the pause after the command
  std::function<void(const fs::path& c, const fs::path& b, const std::string& screen)> check;
};

class Wrapped : public ::testing::TestWithParam<Case> {};

TEST_P(Wrapped, DoesWhatItSays) {
  const Case& k = GetParam();
  std::string templ = (fs::temp_directory_path() / "vex-wrap-XXXXXX").string();
  fs::path root = mkdtemp(templ.data());
  fs::path c = root / "c", b = root / "b";
  fs::create_directories(c);
  fs::create_directories(b);
  std::string boot = std::string(VEX_BINARY) + " --headless --drive C=" + c.string() + " >/dev/null";
  ASSERT_EQ(WEXITSTATUS(std::system(boot.c_str())), 3);
  k.prepare(c);
  std::string keysFile = (root / "keys").string();
  put(keysFile, k.keys);
  std::string command = std::string(VEX_BINARY) + " --headless --drive C=" + c.string() +
                        " --drive B=" + b.string() + " --keys-file " + keysFile + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string screen;
  std::array<char, 4096> buf{};
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) screen.append(buf.data(), n);
  pclose(p);
  k.check(c, b, screen);
  fs::remove_all(root);
}

const Case kCases[] = {
    {"CopyWithVerifyToAnotherDrive", [](const fs::path& c) { put(c / "a.txt", "alpha\r\n"); },
     "vsetup{Enter}4{Enter}1{Enter}3{Enter}8{Enter}copy{Enter}a.txt{Enter}b:{Enter}x",
     [](const fs::path& c, const fs::path& b, const std::string& screen) {
       EXPECT_EQ(slurp(b / "A.TXT") + slurp(b / "a.txt"), "alpha\r\n") << screen;
       EXPECT_NE(slurp(c / "VEX3" / "END_do.bat").find("\r\nCOPY a.txt b:/V\r\n"),
                 std::string::npos);
     }},
    {"Combine", [](const fs::path& c) { put(c / "a.txt", "one\r\n"); put(c / "b.txt", "two\r\n"); },
     "combine{Enter}a.txt{Enter}b.txt{Enter}c.txt{Enter}x",
     [](const fs::path& c, const fs::path&, const std::string& screen) {
       EXPECT_EQ(slurp(c / "C.TXT") + slurp(c / "c.txt"), "one\r\ntwo\r\n\x1A") << screen;
     }},
    {"AddFileAppends",
     [](const fs::path& c) { put(c / "a.txt", "add\r\n"); put(c / "b.txt", "base\r\n"); },
     "addfile{Enter}a.txt{Enter}b.txt{Enter}x",
     [](const fs::path& c, const fs::path&, const std::string&) {
       EXPECT_EQ(slurp(c / "b.txt"), "base\r\nadd\r\n");
     }},
    {"SortDescendingByColumn",
     [](const fs::path& c) { put(c / "names.txt", "xxb\r\nyya\r\nzzc\r\n"); },
     "sort{Enter}names.txt{Enter}sorted.txt{Enter}d{Enter}3{Enter}x",
     [](const fs::path& c, const fs::path&, const std::string& screen) {
       EXPECT_EQ(slurp(c / "sorted.txt") + slurp(c / "SORTED.TXT"), "zzc\r\nxxb\r\nyya\r\n")
           << screen;
     }},
    {"RenameAndMove",
     [](const fs::path& c) { put(c / "old.txt", "o"); fs::create_directories(c / "SUB"); },
     "ren{Enter}old.txt{Enter}new.txt{Enter}xmove{Enter}new.txt{Enter}sub{Enter}x",
     [](const fs::path& c, const fs::path&, const std::string& screen) {
       EXPECT_FALSE(fs::exists(c / "old.txt"));
       EXPECT_TRUE(fs::exists(c / "SUB" / "NEW.TXT") || fs::exists(c / "SUB" / "new.txt"))
           << screen;
     }},
    {"AttribReadOnly", [](const fs::path& c) { put(c / "x.txt", "x"); },
     "attrib{Enter}x.txt{Enter}+R{Enter}n{Enter}x",
     [](const fs::path& c, const fs::path&, const std::string&) {
       EXPECT_EQ(fs::status(c / "x.txt").permissions() & fs::perms::owner_write,
                 fs::perms::none);
     }},
    {"ToFileFromTheKeyboard", [](const fs::path&) {},
     "tofile{Enter}typed.txt{Enter}hello{Enter}{Ctrl-Z}{Enter}x",
     [](const fs::path& c, const fs::path&, const std::string& screen) {
       EXPECT_EQ(slurp(c / "typed.txt") + slurp(c / "TYPED.TXT"), "hello\r\n") << screen;
     }},
    {"DeltreeAfterConfirming",
     [](const fs::path& c) { put(c / "OLD" / "SUB" / "f.txt", "f"); },
     "deltree{Enter}old{Enter}yx",
     [](const fs::path& c, const fs::path&, const std::string& screen) {
       EXPECT_FALSE(fs::exists(c / "OLD")) << screen;
     }},
    {"VerifyComparesWithFc",
     [](const fs::path& c) { put(c / "a", "Same\r\n"); put(c / "b", "same\r\n"); },
     "verify{Enter}a{Enter}b{Enter}{Enter}{Enter}",
     [](const fs::path&, const fs::path&, const std::string& screen) {
       EXPECT_NE(screen.find("FC: no differences encountered"), std::string::npos) << screen;
     }},
    {"DirListsTheFolder", [](const fs::path& c) { put(c / "LISTED.TXT", "12345"); },
     "dir{Enter}",
     [](const fs::path&, const fs::path&, const std::string& screen) {
       EXPECT_NE(screen.find("LISTED"), std::string::npos) << screen;
     }},
    {"DelDeletesAfterYes", [](const fs::path& c) { put(c / "gone.txt", "g"); },
     "del{Enter}gone.txt{Enter}Y{Enter}",
     [](const fs::path& c, const fs::path&, const std::string&) {
       EXPECT_FALSE(fs::exists(c / "gone.txt"));
     }},
    {"MdCdRd", [](const fs::path&) {},
     "md work{Enter}cd work{Enter}md inner{Enter}rd inner{Enter}",
     [](const fs::path& c, const fs::path&, const std::string& screen) {
       EXPECT_TRUE(fs::is_directory(c / "WORK"));
       EXPECT_FALSE(fs::exists(c / "WORK" / "INNER"));
       EXPECT_NE(screen.find("C:\\WORK"), std::string::npos) << screen;
     }},
};

INSTANTIATE_TEST_SUITE_P(Lines, Wrapped, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
