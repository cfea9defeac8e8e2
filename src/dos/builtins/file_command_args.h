// The argument parsers of the file commands: each turns the words and switches of a command
// line into a plain request, or a DOS message, without touching a file or the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/interpreter/command_line.h"

namespace vex::dos::builtins {

// COPY [/A|/B] source [+ source ...] [target] [/V] [/Y|/-Y]
struct CopyRequest {
  std::vector<std::string> sources;
  std::optional<std::string> target;
  bool joined = false;  // sources joined with "+"
  bool verify = false;
  std::string error;  // a DOS message when the line cannot run
};
CopyRequest parseCopy(const Arguments& args);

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
