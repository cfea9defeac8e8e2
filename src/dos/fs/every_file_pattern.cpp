#include "dos/fs/every_file_pattern.h"

namespace vex::dos {

namespace {

// A wildcard field that matches every name of its width, as the matcher reads it: a star
// after nothing but question marks ends the field (what follows it is never looked at), or
// question marks fill the width.
bool allWild(std::string_view field, std::size_t width) {
  for (char c : field) {
    if (c == '*') return true;
    if (c != '?') return false;
  }
  return !field.empty() && field.size() >= width;
}

}  // namespace

bool meansEveryFile(std::string_view pattern,
                    const std::function<bool(std::string_view)>& isFolder) {
  while (!pattern.empty() && (pattern.back() == ' ' || pattern.back() == '\t')) {
    pattern.remove_suffix(1);
  }
  if (pattern.empty()) return false;
  const std::size_t cut = pattern.find_last_of("\\:/");
  const std::string_view last = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return true;
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) {
    if (allWild(last, 8)) return true;
  } else {
    // "*." holds only names without an extension, yet the user asked for the whole folder.
    const std::string_view extension = last.substr(dot + 1);
    if (allWild(last.substr(0, dot), 8) && (extension.empty() || allWild(extension, 3))) {
      return true;
    }
  }
  if (!isFolder) return false;
  try {
    return isFolder(pattern);
  } catch (...) {
    return false;
  }
}

}  // namespace vex::dos
