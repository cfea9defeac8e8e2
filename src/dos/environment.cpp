#include "dos/environment.h"

#include <algorithm>
#include <cctype>

namespace vex::dos {

namespace {

std::string upperName(std::string_view name) {
  std::string result(name);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

std::optional<std::string> Environment::get(std::string_view name) const {
  const std::string key = upperName(name);
  for (const auto& [n, v] : entries_) {
    if (n == key) return v;
  }
  return std::nullopt;
}

std::size_t Environment::used() const {
  std::size_t total = 0;
  for (const auto& [n, v] : entries_) total += n.size() + 1 + v.size() + 1;
  return total;
}

bool Environment::set(std::string_view name, std::string_view value) {
  if (value.empty()) {
    remove(name);
    return true;
  }
  const std::string key = upperName(name);
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const auto& entry) { return entry.first == key; });
  const std::size_t old =
      found == entries_.end() ? 0 : found->first.size() + found->second.size() + 2;
  if (used() - old + key.size() + value.size() + 2 > kCapacity) return false;
  if (found == entries_.end()) {
    entries_.emplace_back(key, std::string(value));
  } else {
    found->second = std::string(value);
  }
  return true;
}

void Environment::remove(std::string_view name) {
  const std::string key = upperName(name);
  std::erase_if(entries_, [&](const auto& entry) { return entry.first == key; });
}

}  // namespace vex::dos
