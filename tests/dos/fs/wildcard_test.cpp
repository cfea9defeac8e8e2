#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "dos/fs/file_system.h"

namespace vex::dos {
namespace {

struct MatchCase {
  std::string_view pattern;
  std::string_view name;
  bool matches;
};

TEST(WildcardTest, MatchesAsDosDoes) {
  const MatchCase cases[] = {
      // *.* takes every name, with or without an extension.
      {"*.*", "TEST.TXT", true},
      {"*.*", "TEST", true},
      {"*.*", "A.B", true},
      // ? matches a character or the padding of its field.
      {"???T.???", "TEST", true},
      {"???T.???", "TEST.TXT", true},
      {"???T.???", "TEXT.TX", true},
      {"???T.???", "TEST1", false},
      {"TEST?.TXT", "TEST.TXT", true},
      {"TEST?.TXT", "TEST1.TXT", true},
      {"TEST?.TXT", "TEST12.TXT", false},
      {"TE?T", "TET", false},  // the pattern's T meets padding
      {"?", "A", true},
      {"?", "", true},
      // * ends its own field only.
      {"*.TXT", "README.TXT", true},
      {"*.TXT", "README.DOC", false},
      {"*.TXT", "README", false},
      {"A*.TXT", "ABC.TXT", true},
      {"A*.TXT", "BAC.TXT", false},
      {"A*X.TXT", "ABC.TXT", true},  // what follows * in a field is ignored
      {"README.*", "README", true},
      {"README.*", "README.TXT", true},
      {"README.*", "READ.TXT", false},
      // A pattern without a dot names no extension: * alone means *.
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"*.", "README", true},
      {"*.", "README.TXT", false},
      // Case does not count.
      {"readme.txt", "README.TXT", true},
      {"*.TxT", "notes.txt", true},
      {"NOTES.TXT", "NOTES.TX", false},
      {"NOTES.TX", "NOTES.TXT", false},
      // Host names longer than 8.3 split at the last dot, fields kept whole.
      {"*.gz", "archive.tar.gz", true},
      {"archive.tar.*", "archive.tar.gz", true},
      {"archive.*", "archive.tar.gz", false},
      {"*.*", "a very long name.markdown", true},
      {"*.markdown", "a very long name.markdown", true},
      {"*.mark", "notes.markdown", false},
      {"LONGFILENAME.*", "longfilename.text", true},
      {"LONGFILE.*", "longfilename.text", false},
      {"????????????.*", "longfilename.text", true},
      {"???????????.*", "longfilename.text", false},
      {"*.?", "notes.markdown", false},
      {"*.????????", "notes.markdown", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
  }
}

TEST(WildcardTest, HasWildcards) {
  const std::pair<std::string_view, bool> cases[] = {
      {"*.*", true}, {"A?.TXT", true}, {"README.TXT", false}, {"", false}, {"...", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(hasWildcards(name), expected) << name;
  }
}

}  // namespace
}  // namespace vex::dos
