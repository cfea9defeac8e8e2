// The argument parsers of the file commands: each turns the words and switches of a command
// line into a plain request, or a DOS message, without touching a file or the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/interpreter/command_line.h"

namespace vex::dos::builtins {

// COPY [/A|/B] source [/A|/B] [+ source [/A|/B] ...] [target [/A|/B]] [/V] [/Y|/-Y]
// /A (text: up to the first Ctrl-Z, and one Ctrl-Z ends a target) or /B (binary) applies to
// the file before it and to those after; a file with neither takes the default of its form.
enum class CopyMode { kDefault, kText, kBinary };
struct CopyRequest {
  std::vector<std::string> sources;
  std::vector<CopyMode> sourceModes;  // one per source
  std::optional<std::string> target;
  CopyMode targetMode = CopyMode::kDefault;
  bool joined = false;  // sources joined with "+"
  bool verify = false;
  std::string error;  // a DOS message when the line cannot run
};
CopyRequest parseCopy(const Arguments& args);  // switches as if typed first
CopyRequest parseCopy(std::string_view raw);   // switches where they stand

// DIR [path] [/P] [/W] [/B] [/C] [/L] [/S] [/A[[:]attributes]] [/O[[:]order]]
struct DirSortKey {
  char key = 'N';  // N, E, D, S or G
  bool descending = false;
  bool operator==(const DirSortKey&) const = default;
};
struct DirOptions {
  std::optional<std::string> path;
  bool pause = false;
  bool wide = false;
  bool bare = false;
  bool compression = false;
  bool lower = false;
  bool subfolders = false;
  bool attributesGiven = false;   // /A: hidden and system entries are listed too
  std::uint8_t required = 0;      // attribute bits an entry must have
  std::uint8_t excluded = 0;      // attribute bits it must not have
  std::vector<DirSortKey> order;  // empty: the folder's own (name) order
  std::string error;
};
DirOptions parseDir(const Arguments& args);

// ATTRIB [+R|-R] [+A|-A] [+S|-S] [+H|-H] [path] [/S]; "+h-s" sets H and clears S.
struct AttribRequest {
  std::optional<std::string> pattern;
  std::uint8_t set = 0;
  std::uint8_t clear = 0;
  bool subfolders = false;
  std::string error;
};
AttribRequest parseAttrib(const Arguments& args);

}  // namespace vex::dos::builtins
