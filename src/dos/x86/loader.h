// The program loader: the MZ header of an .EXE, and a process image built in memory as DOS
// builds it (environment block with the program's path, PSP with the command tail and two
// FCBs, the image, EXE relocation, the registers at the entry point).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "dos/environment.h"
#include "dos/x86/memory.h"
#include "dos/x86/memory_arena.h"
#include "dos/x86/registers.h"

namespace vex::dos::x86 {

struct MzHeader {
  std::uint32_t imageOffset = 0;  // where the load module starts in the file
  std::uint32_t imageSize = 0;
  std::uint16_t minExtraParagraphs = 0;
  std::uint16_t maxExtraParagraphs = 0;
  std::uint16_t ss = 0, sp = 0, cs = 0, ip = 0;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> relocations;  // offset, segment
};

// Whether a file's first bytes are an MZ executable's.
bool isMzExecutable(std::string_view head);
// The header of an MZ file, or why it cannot be loaded.
std::variant<MzHeader, std::string> parseMzHeader(std::string_view file);

// The largest .COM image: a segment less the PSP and a stack word.
inline constexpr std::size_t kMaxComSize = 0x10000 - 0x100 - 2;

struct LoadedProgram {
  std::uint16_t psp = 0;
  Registers registers;
};

// Builds the process for a program file's content. environmentSource is copied (0: build
// one from the session's environment). Throws LoadError.
LoadedProgram loadProgram(Memory& memory, MemoryArena& arena, std::string_view file, bool exe,
                          std::string_view programPath, std::string_view tail,
                          const Environment& environment, std::uint16_t environmentSource,
                          std::uint16_t parentPsp);

// Fills an FCB's drive, name and extension from the start of text as INT 21h AH=29h does;
// returns how many bytes it took and whether a wildcard was seen.
struct FcbParse {
  std::size_t consumed = 0;
  bool wildcards = false;
  bool badDrive = false;
};
FcbParse parseFcbName(std::string_view text, Memory& memory, std::uint32_t fcb,
                      std::uint8_t options);

}  // namespace vex::dos::x86
