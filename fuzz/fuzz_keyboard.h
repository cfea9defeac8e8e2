// What the DOS fuzz targets share: a keyboard that types the input's keys and then ends the
// run, and the small helpers around it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "machine/keyboard.h"

namespace vex::fuzz {

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

// Thrown when the keys are used up and the program waits for more: the run ends there.
struct KeysUsedUp {};

class FuzzKeyboard final : public machine::Keyboard {
 public:
  explicit FuzzKeyboard(const std::string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // A NUL and the byte after it make an extended key.
      if (keys[i] == '\0' && i + 1 < keys.size()) {
        keys_.push_back(keys.substr(i, 2));
        ++i;
      } else {
        keys_.emplace_back(1, keys[i]);
      }
    }
  }
  std::string poll() override {
    if (keys_.empty()) {
      if (++emptyPolls_ >= 2) throw KeysUsedUp{};
      return {};
    }
    return take();
  }
  std::string wait() override {
    if (keys_.empty()) throw KeysUsedUp{};
    return take();
  }
  machine::IdleWait waitIdle(std::uint64_t, bool) override {
    if (keys_.empty()) {
      if (++emptyPolls_ >= 2) throw KeysUsedUp{};
      return {"", 1};
    }
    return {take(), 0};
  }
  void pause(int) override {}
  void flush() override {}

 private:
  std::string take() {
    emptyPolls_ = 0;
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::deque<std::string> keys_;
  int emptyPolls_ = 0;
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace vex::fuzz
