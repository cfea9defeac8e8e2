// The headless key script: text typed as it stands (UTF-8 turned into code page 437), line
// breaks ignored, braces naming keys, {Idle N} polls that find no key, {Snap} a screen dump.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vex::machine {

struct ScriptKey {
  std::string key;  // a DOS key text
  bool operator==(const ScriptKey&) const = default;
};
struct ScriptIdle {
  std::uint64_t polls = 0;
  bool operator==(const ScriptIdle&) const = default;
};
struct ScriptSnap {
  bool operator==(const ScriptSnap&) const = default;
};
using ScriptEvent = std::variant<ScriptKey, ScriptIdle, ScriptSnap>;

struct KeyScript {
  std::vector<ScriptEvent> events;
  std::string error;  // empty when the script parsed; else names the problem
};

KeyScript parseKeyScript(std::string_view utf8);

}  // namespace vex::machine
