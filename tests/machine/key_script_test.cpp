#include "machine/key_script.h"

#include <gtest/gtest.h>

#include "machine/headless.h"
#include "machine/keyboard.h"

namespace vex::machine {
namespace {

std::vector<std::string> keysOf(const KeyScript& script) {
  std::vector<std::string> out;
  for (const auto& e : script.events) {
    if (auto* k = std::get_if<ScriptKey>(&e)) out.push_back(k->key);
    if (auto* i = std::get_if<ScriptIdle>(&e)) out.push_back("idle" + std::to_string(i->polls));
    if (std::holds_alternative<ScriptSnap>(e)) out.push_back("snap");
  }
  return out;
}

struct ScriptCase {
  const char* script;
  std::vector<std::string> keys;
};

class KeyScriptParse : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(KeyScriptParse, Events) {
  KeyScript s = parseKeyScript(GetParam().script);
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(keysOf(s), GetParam().keys) << GetParam().script;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyScriptParse,
    ::testing::Values(
        ScriptCase{"ab", {"a", "b"}}, ScriptCase{"a\nb\r\n", {"a", "b"}},
        ScriptCase{"{Enter}{Esc}{Backspace}{Tab}", {"\r", "\x1b", "\b", "\t"}},
        ScriptCase{"{Up}{Down}{Left}{Right}",
                   {keys::kUp, keys::kDown, keys::kLeft, keys::kRight}},
        ScriptCase{"{Home}{End}{Insert}{Delete}{PgUp}{PgDn}",
                   {keys::kHome, keys::kEnd, keys::kInsert, keys::kDelete, keys::kPgUp,
                    keys::kPgDn}},
        ScriptCase{"{F1}{F10}{F11}{F12}",
                   {std::string("\0;", 2), std::string("\0D", 2), std::string("\0\x85", 2),
                    std::string("\0\x86", 2)}},
        ScriptCase{"{Ctrl-C}{Ctrl-Z}{Byte 0}{Byte 255}",
                   {"\x03", "\x1a", std::string(1, '\0'), "\xff"}},
        ScriptCase{"{LBrace}x{RBrace}", {"{", "x", "}"}},
        ScriptCase{"{Idle 15000}{Snap}", {"idle15000", "snap"}},
        ScriptCase{"\xc3\xa9", {"\x82"}},   // é is code page 437 byte 130
        ScriptCase{"\xe2\x82\xac", {}}));  // the euro sign has no code page 437 form

TEST(KeyScript, ErrorsNameTheProblem) {
  EXPECT_NE(parseKeyScript("{Foo}").error.find("{Foo}"), std::string::npos);
  EXPECT_NE(parseKeyScript("{Enter").error, "");
  EXPECT_NE(parseKeyScript("a}").error, "");
  EXPECT_NE(parseKeyScript("{Byte 256}").error, "");
  EXPECT_NE(parseKeyScript("{Idle x}").error, "");
}

TEST(HeadlessKeyboard, HandsKeysOverOnlyWhenReadAndEndsAfterTwoEmptyPolls) {
  HeadlessKeyboard kb(parseKeyScript("a{Idle 2}b").events, nullptr);
  EXPECT_EQ(kb.poll(), "a");
  EXPECT_EQ(kb.poll(), "");
  EXPECT_EQ(kb.poll(), "");
  EXPECT_EQ(kb.poll(), "b");
  EXPECT_EQ(kb.poll(), "");  // the first poll past the script finds no key
  EXPECT_THROW(kb.poll(), ScriptExhausted);
}

TEST(HeadlessKeyboard, IdleWaitTakesAsManyPollsAsAllowed) {
  HeadlessKeyboard kb(parseKeyScript("{Idle 100}x").events, nullptr);
  EXPECT_EQ(kb.waitIdle(30, true).idlePolls, 30u);
  EXPECT_EQ(kb.waitIdle(1000, true).idlePolls, 70u);
  EXPECT_EQ(kb.waitIdle(1000, true).key, "x");
}

TEST(HeadlessKeyboard, WaitsAndLineInputEndTheRunWhenTheScriptIsUsedUp) {
  int snaps = 0;
  HeadlessKeyboard kb(parseKeyScript("{Idle 5}k{Snap}").events, [&] { ++snaps; });
  EXPECT_EQ(kb.wait(), "k");
  EXPECT_THROW(kb.beginLineInput(), ScriptExhausted);
  EXPECT_EQ(snaps, 1);
  EXPECT_THROW(kb.wait(), ScriptExhausted);
}

TEST(HeadlessKeyboard, ARunningCommandsLookTakesOnlyACtrlCOrCtrlSNextInLine) {
  int snaps = 0;
  HeadlessKeyboard kb(parseKeyScript("a{Ctrl-C}{Snap}{Ctrl-Break}{Ctrl-S}x{Ctrl-S}{Ctrl-C}").events,
                      [&] { ++snaps; });
  EXPECT_FALSE(kb.takeBreak());  // "a" waits for a read
  EXPECT_EQ(kb.poll(), "a");
  EXPECT_TRUE(kb.takeBreak());
  EXPECT_FALSE(kb.takeBreak());  // a snap is taken only by a read, at its place
  EXPECT_EQ(snaps, 0);
  EXPECT_EQ(kb.poll(), "\x03");  // Ctrl-Break, after the snap
  EXPECT_EQ(snaps, 1);
  EXPECT_FALSE(kb.takeBreak());  // Ctrl-S pauses until x, which it takes
  EXPECT_TRUE(kb.takeBreak());   // Ctrl-C during the pause breaks
  EXPECT_EQ(kb.poll(), "");
}

}  // namespace
}  // namespace vex::machine
