#include "machine/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "machine/cp437.h"
#include "machine/keyboard.h"
#include "machine/modified_keys.h"

namespace vex::machine {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

const std::map<std::string, std::string>& namedKeys() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t = {
        {"enter", std::string(1, keys::kEnter)},
        {"esc", std::string(1, keys::kEsc)},
        {"backspace", std::string(1, keys::kBackspace)},
        {"tab", std::string(1, keys::kTab)},
        {"up", keys::kUp},
        {"down", keys::kDown},
        {"left", keys::kLeft},
        {"right", keys::kRight},
        {"home", keys::kHome},
        {"end", keys::kEnd},
        {"insert", keys::kInsert},
        {"delete", keys::kDelete},
        {"pgup", keys::kPgUp},
        {"pgdn", keys::kPgDn},
        {"ctrl-c", std::string(1, keys::kCtrlC)},
        {"ctrl-z", std::string(1, keys::kCtrlZ)},
        {"ctrl-s", std::string(1, keys::kCtrlS)},
        {"ctrl-break", std::string(1, keys::kCtrlC)},  // a terminal sends Ctrl-Break as Ctrl-C
        {"lbrace", "{"},
        {"rbrace", "}"},
    };
    for (int n = 1; n <= 12; ++n) t["f" + std::to_string(n)] = keys::function(n);
    // ---- The full-screen editor's keys: Shift, Ctrl and Alt forms. ----
    t.insert({
        {"shift-up", keys::kShiftUp},
        {"shift-down", keys::kShiftDown},
        {"shift-left", keys::kShiftLeft},
        {"shift-right", keys::kShiftRight},
        {"shift-home", keys::kShiftHome},
        {"shift-end", keys::kShiftEnd},
        {"shift-pgup", keys::kShiftPgUp},
        {"shift-pgdn", keys::kShiftPgDn},
        {"shift-delete", keys::kShiftDelete},
        {"shift-del", keys::kShiftDelete},
        {"shift-insert", keys::kShiftInsert},
        {"shift-ins", keys::kShiftInsert},
        {"ctrl-up", keys::kCtrlUp},
        {"ctrl-down", keys::kCtrlDown},
        {"ctrl-left", keys::kCtrlLeft},
        {"ctrl-right", keys::kCtrlRight},
        {"ctrl-home", keys::kCtrlHome},
        {"ctrl-end", keys::kCtrlEnd},
        {"ctrl-insert", keys::kCtrlInsert},
        {"ctrl-ins", keys::kCtrlInsert},
        {"ctrl-x", std::string(1, '\x18')},
        {"ctrl-v", std::string(1, '\x16')},
        {"alt-f10", keys::kAltF10},
    });
    for (char c = 'a'; c <= 'z'; ++c) t[std::string("alt-") + c] = keys::alt(c);
    // ---- End of the editor's keys. ----
    return t;
  }();
  return table;
}

bool parseCount(std::string_view text, std::uint64_t max, std::uint64_t* out) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size() && *out <= max;
}

}  // namespace

KeyScript parseKeyScript(std::string_view utf8) {
  KeyScript script;
  std::string plain;
  auto flushPlain = [&] {
    for (char c : utf8ToCp437(plain))
      script.events.emplace_back(std::in_place_type<ScriptKey>, std::string(1, c));
    plain.clear();
  };
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (c == '\n' || c == '\r') continue;
    if (c == '}') {
      script.error = "unmatched } in key script (write {RBrace} for the key)";
      return script;
    }
    if (c != '{') {
      plain += c;
      continue;
    }
    flushPlain();
    std::size_t close = utf8.find('}', i);
    if (close == std::string_view::npos) {
      script.error = "unclosed { in key script";
      return script;
    }
    std::string_view name = utf8.substr(i + 1, close - i - 1);
    std::string key = lower(name);
    i = close;
    if (auto it = namedKeys().find(key); it != namedKeys().end()) {
      script.events.emplace_back(std::in_place_type<ScriptKey>, it->second);
    } else if (key == "snap") {
      script.events.emplace_back(std::in_place_type<ScriptSnap>);
    } else if (key.rfind("idle ", 0) == 0) {
      std::uint64_t n = 0;
      if (!parseCount(name.substr(5), UINT64_C(1) << 40, &n)) {
        script.error = "bad count in key {" + std::string(name) + "}";
        return script;
      }
      script.events.emplace_back(std::in_place_type<ScriptIdle>, n);
    } else if (key.rfind("byte ", 0) == 0) {
      std::uint64_t n = 0;
      if (!parseCount(name.substr(5), 255, &n)) {
        script.error = "bad byte in key {" + std::string(name) + "} (0 to 255)";
        return script;
      }
      script.events.emplace_back(std::in_place_type<ScriptKey>,
                                 std::string(1, static_cast<char>(n)));
    } else {
      script.error = "unknown key name {" + std::string(name) + "}";
      return script;
    }
  }
  flushPlain();
  return script;
}

}  // namespace vex::machine
