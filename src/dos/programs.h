// The program registry: a program file on a drive (.COM or .EXE) is a small file whose
// first line is a marker; the registry maps each marker to an in-process handler.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vex::dos {

struct DosSession;

// A program's entry: the session and the argument text (leading blanks removed) in, the
// exit code (the errorlevel, 0..255) out.
using ProgramHandler = std::function<int(DosSession&, std::string_view args)>;

class ProgramRegistry {
 public:
  // Registers a handler for a marker; a marker registered again gets the new handler.
  // The marker is one line of printable text.
  void add(std::string marker, ProgramHandler handler);
  // The handler whose marker is the first line of a program file's content (ended by CR,
  // LF or the end of the content); nullptr when no marker matches.
  const ProgramHandler* find(std::string_view fileContent) const;
  // The content to install as a program file for a marker.
  static std::string fileContent(std::string_view marker);
  // How much of a program file find() needs to see.
  static constexpr std::size_t kMaxMarkerLength = 256;

 private:
  std::map<std::string, ProgramHandler, std::less<>> handlers_;
};

}  // namespace vex::dos
