// The DOS environment: variables with case-insensitive names (kept upper-cased, as SET
// writes them) in the order of definition, within a fixed environment space.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vex::dos {

class Environment {
 public:
  // The largest environment DOS can be given; bounds what a looping batch can grow.
  static constexpr std::size_t kCapacity = 32768;

  std::optional<std::string> get(std::string_view name) const;
  // Sets a variable; an empty value removes it. False (nothing changed) when the value
  // would not fit in the environment space.
  bool set(std::string_view name, std::string_view value);
  void remove(std::string_view name);
  // NAME and value, in the order they were first defined.
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
  // Bytes taken: "NAME=value" and a terminating NUL per variable.
  std::size_t used() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace vex::dos
