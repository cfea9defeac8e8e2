// The headless key script: any text parses to events or to a named error; the events are
// DOS key texts, and writing them out again as a script gives the same events back.
#include "machine/key_script.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "machine/keyboard.h"

namespace {

namespace m = vex::machine;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

const std::map<std::string, std::string>& extendedNames() {
  namespace k = m::keys;
  static const std::map<std::string, std::string> names = [] {
    std::map<std::string, std::string> t = {
        {k::kUp, "Up"},     {k::kDown, "Down"}, {k::kLeft, "Left"},     {k::kRight, "Right"},
        {k::kHome, "Home"}, {k::kEnd, "End"},   {k::kInsert, "Insert"}, {k::kDelete, "Delete"},
        {k::kPgUp, "PgUp"}, {k::kPgDn, "PgDn"},
    };
    for (int n = 1; n <= 12; ++n) t[k::function(n)] = "F" + std::to_string(n);
    return t;
  }();
  return names;
}

// The events as a script of named keys only.
std::string writeScript(const m::KeyScript& script) {
  std::string out;
  for (const m::ScriptEvent& event : script.events) {
    if (const auto* key = std::get_if<m::ScriptKey>(&event)) {
      if (key->key.size() == 1) {
        out += "{Byte " + std::to_string(static_cast<unsigned char>(key->key[0])) + "}";
      } else if (auto it = extendedNames().find(key->key); it != extendedNames().end()) {
        out += "{" + it->second + "}";
      } else {
        fail("a key that no script can name");
      }
    } else if (const auto* idle = std::get_if<m::ScriptIdle>(&event)) {
      out += "{Idle " + std::to_string(idle->polls) + "}";
    } else {
      out += "{Snap}";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const m::KeyScript script = m::parseKeyScript(text);
  if (!script.error.empty()) return 0;
  for (const m::ScriptEvent& event : script.events) {
    if (const auto* key = std::get_if<m::ScriptKey>(&event)) {
      const bool dosKey = key->key.size() == 1 || (key->key.size() == 2 && key->key[0] == '\0');
      if (!dosKey) fail("a key that is not a DOS key text");
    }
  }
  const m::KeyScript again = m::parseKeyScript(writeScript(script));
  if (!again.error.empty()) fail("the written script does not parse");
  if (again.events != script.events) fail("the written script gives other events");
  return 0;
}
