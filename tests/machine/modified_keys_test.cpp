// The Shift, Ctrl and Alt keys of the full-screen editor: the key script's names and the
// terminal's forms decode to the same key texts, and every one of them is distinct.
#include "machine/modified_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "machine/key_decoder.h"
#include "machine/key_script.h"

namespace vex::machine {
namespace {

struct KeyCase {
  std::string scriptName;  // as written in a key script
  std::string terminal;    // as an xterm sends it
  std::string key;
};

const std::vector<KeyCase>& editorKeys() {
  static const std::vector<KeyCase> cases = {
      {"Shift-Up", "\x1b[1;2A", keys::kShiftUp},
      {"Shift-Down", "\x1b[1;2B", keys::kShiftDown},
      {"Shift-Right", "\x1b[1;2C", keys::kShiftRight},
      {"Shift-Left", "\x1b[1;2D", keys::kShiftLeft},
      {"Shift-Home", "\x1b[1;2H", keys::kShiftHome},
      {"Shift-End", "\x1b[1;2F", keys::kShiftEnd},
      {"Shift-PgUp", "\x1b[5;2~", keys::kShiftPgUp},
      {"Shift-PgDn", "\x1b[6;2~", keys::kShiftPgDn},
      {"Shift-Del", "\x1b[3;2~", keys::kShiftDelete},
      {"Shift-Ins", "\x1b[2;2~", keys::kShiftInsert},
      {"Ctrl-Up", "\x1b[1;5A", keys::kCtrlUp},
      {"Ctrl-Down", "\x1b[1;5B", keys::kCtrlDown},
      {"Ctrl-Right", "\x1b[1;5C", keys::kCtrlRight},
      {"Ctrl-Left", "\x1b[1;5D", keys::kCtrlLeft},
      {"Ctrl-Home", "\x1b[1;5H", keys::kCtrlHome},
      {"Ctrl-End", "\x1b[1;5F", keys::kCtrlEnd},
      {"Ctrl-Home", "\x1b[7;5~", keys::kCtrlHome},
      {"Ctrl-Ins", "\x1b[2;5~", keys::kCtrlInsert},
      {"Alt-F10", "\x1b[21;3~", keys::kAltF10},
      {"Alt-F",
       "\x1b"
       "f",
       keys::alt('F')},
      {"Alt-S", "\x1bS", keys::alt('s')},
      {"Ctrl-X", "\x18", "\x18"},
      {"Ctrl-V", "\x16", "\x16"},
  };
  return cases;
}

TEST(ModifiedKeys, ScriptNamesAndTerminalFormsAgree) {
  for (const KeyCase& c : editorKeys()) {
    const KeyScript script = parseKeyScript("{" + c.scriptName + "}");
    ASSERT_TRUE(script.error.empty()) << c.scriptName << ": " << script.error;
    ASSERT_EQ(script.events.size(), 1u) << c.scriptName;
    EXPECT_EQ(std::get<ScriptKey>(script.events[0]).key, c.key) << c.scriptName;
    KeyDecoder decoder;
    decoder.setAltLetters(true);  // as the editor runs
    EXPECT_EQ(decoder.feed(c.terminal, 0), std::vector<std::string>{c.key}) << c.scriptName;
  }
}

TEST(ModifiedKeys, EveryKeyIsDistinctFromThePlainKeysAndEachOther) {
  std::set<std::string> seen = {keys::kUp,     keys::kDown,   keys::kLeft,       keys::kRight,
                                keys::kHome,   keys::kEnd,    keys::kPgUp,       keys::kPgDn,
                                keys::kInsert, keys::kDelete, keys::function(10)};
  const std::size_t plain = seen.size();
  std::set<std::string> names;
  for (const KeyCase& c : editorKeys()) {
    if (names.insert(c.scriptName).second) seen.insert(c.key);
  }
  for (char c = 'A'; c <= 'Z'; ++c) {
    seen.insert(keys::alt(c));
    EXPECT_EQ(keys::altLetter(keys::alt(c)), c);
  }
  // Every name but the two Alt letters above and Ctrl-Home's second form adds a key.
  EXPECT_EQ(seen.size(), plain + (names.size() - 2) + 26);
}

TEST(ModifiedKeys, ModifiersThatTheEditorDoesNotUseKeepThePlainKey) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x1b[3;5~", keys::kDelete},      // Ctrl-Del
      {"\x1b[1;3A", keys::kUp},          // Alt-Up
      {"\x1b[5;5~", keys::kPgUp},        // Ctrl-PgUp
      {"\x1b[1;2P", keys::function(1)},  // Shift-F1
  };
  for (const auto& [bytes, key] : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.feed(bytes, 0), std::vector<std::string>{key});
  }
}

TEST(ModifiedKeys, AltOIsToldFromTheStartOfAnSs3SequenceByTheDelay) {
  KeyDecoder decoder;
  decoder.setAltLetters(true);
  EXPECT_TRUE(decoder.feed("\x1bO", 0).empty());
  EXPECT_EQ(decoder.tick(KeyDecoder::kEscDelayMs), std::vector<std::string>{keys::alt('O')});
}

TEST(ModifiedKeys, AltLettersOnlyWhileAProgramAsksForThem) {
  // At a prompt, Esc typed quickly before a letter must still clear the line first.
  KeyDecoder decoder;
  EXPECT_EQ(decoder.feed("\x1b" "f", 0), (std::vector<std::string>{"\x1b", "f"}));
  decoder.setAltLetters(true);
  EXPECT_EQ(decoder.feed("\x1b" "f", 1), std::vector<std::string>{keys::alt('F')});
  decoder.setAltLetters(false);
  EXPECT_TRUE(decoder.feed("\x1bO", 2).empty());
  EXPECT_EQ(decoder.tick(2 + KeyDecoder::kEscDelayMs), (std::vector<std::string>{"\x1b", "O"}));
}

TEST(ModifiedKeys, AltWithOtherThanALetterIsStillEscThenTheKey) {
  KeyDecoder decoder;
  decoder.setAltLetters(true);
  EXPECT_EQ(decoder.feed("\x1b"
                         "1",
                         0),
            (std::vector<std::string>{"\x1b", "1"}));
  EXPECT_EQ(keys::alt('1'), "");
  EXPECT_EQ(keys::altLetter(keys::kUp), 0);
}

}  // namespace
}  // namespace vex::machine
