#include "dos/x86/loader.h"

#include <algorithm>
#include <cctype>

#include "dos/x86/machine.h"

namespace vex::dos::x86 {

namespace {

std::uint16_t fileWord(std::string_view file, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(file[at]) |
                                    (static_cast<std::uint8_t>(file[at + 1]) << 8));
}

constexpr std::uint16_t paragraphsFor(std::uint32_t bytes) {
  return static_cast<std::uint16_t>((bytes + 15) / 16);
}

[[noreturn]] void tooBig() {
  throw LoadError(dos_error::kInsufficientMemory, "Program too big to fit in memory");
}

// The environment block: NAME=value strings, an empty one, a count of 1, the program path.
std::string environmentBlock(Memory& memory, const Environment& environment, std::uint16_t source,
                             std::string_view programPath) {
  std::string block;
  if (source != 0) {
    // The caller's block: its strings up to the empty one, at most 32K.
    const std::uint32_t at = linear(source, 0);
    for (std::uint32_t i = 0; i < 0x8000; ++i) {
      const auto b = static_cast<char>(memory.byte(at + i));
      if (b == '\0' && (block.empty() || block.back() == '\0')) break;
      block.push_back(b);
    }
  } else {
    for (const auto& [name, value] : environment.entries()) {
      block += name + "=" + value;
      block.push_back('\0');
    }
  }
  block.push_back('\0');
  block += std::string("\x01\x00", 2);
  block += programPath;
  block.push_back('\0');
  return block;
}

void buildPsp(Memory& memory, std::uint16_t psp, std::uint16_t endSegment,
              std::uint16_t environment, std::uint16_t parentPsp, std::string_view tail) {
  const std::uint32_t at = linear(psp, 0);
  for (std::uint32_t i = 0; i < 0x100; ++i) memory.setByte(at + i, 0);
  memory.setWord(at + 0x00, 0x20CD);  // INT 20h
  memory.setWord(at + 0x02, endSegment);
  memory.setWord(at + 0x0A, stubOffset(0x22));
  memory.setWord(at + 0x0C, kBiosSegment);
  memory.setWord(at + 0x16, parentPsp);
  static constexpr std::uint8_t kHandles[20] = {1,    1,    1,    0,    2,    0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (std::uint32_t i = 0; i < 20; ++i) memory.setByte(at + 0x18 + i, kHandles[i]);
  memory.setWord(at + 0x2C, environment);
  memory.setWord(at + 0x32, 20);
  memory.setWord(at + 0x34, 0x18);
  memory.setWord(at + 0x36, psp);
  memory.setByte(at + 0x50, 0xCD);  // INT 21h, RETF
  memory.setByte(at + 0x51, 0x21);
  memory.setByte(at + 0x52, 0xCB);
  // The tail as DOS keeps it: a count, at most 126 bytes, a carriage return.
  const std::string_view kept = tail.substr(0, std::min<std::size_t>(tail.size(), 126));
  memory.setByte(at + 0x80, static_cast<std::uint8_t>(kept.size()));
  memory.write(at + 0x81, kept);
  memory.setByte(at + 0x81 + static_cast<std::uint32_t>(kept.size()), '\r');
  // The first two arguments as FCBs.
  std::size_t pos = 0;
  for (std::uint32_t fcb : {at + 0x5C, at + 0x6C}) {
    const FcbParse parsed = parseFcbName(kept.substr(std::min(pos, kept.size())), memory, fcb, 1);
    pos += parsed.consumed;
    while (pos < kept.size() && kept[pos] != ' ' && kept[pos] != '\t') ++pos;
  }
}

}  // namespace

bool isMzExecutable(std::string_view head) {
  return head.size() >= 2 && (head.substr(0, 2) == "MZ" || head.substr(0, 2) == "ZM");
}

std::variant<MzHeader, std::string> parseMzHeader(std::string_view file) {
  static const std::string kBad = "Program has a damaged header";
  if (file.size() < 0x1C || !isMzExecutable(file)) return kBad;
  const std::uint16_t lastPage = fileWord(file, 2);
  const std::uint16_t pages = fileWord(file, 4);
  const std::uint16_t relocationCount = fileWord(file, 6);
  const std::uint16_t headerParagraphs = fileWord(file, 8);
  MzHeader h;
  h.minExtraParagraphs = fileWord(file, 0x0A);
  h.maxExtraParagraphs = fileWord(file, 0x0C);
  h.ss = fileWord(file, 0x0E);
  h.sp = fileWord(file, 0x10);
  h.ip = fileWord(file, 0x14);
  h.cs = fileWord(file, 0x16);
  const std::uint16_t relocationTable = fileWord(file, 0x18);
  if (pages == 0 || lastPage >= 512) return kBad;
  const std::uint32_t fileSize =
      static_cast<std::uint32_t>(pages) * 512 - (lastPage == 0 ? 0 : 512 - lastPage);
  h.imageOffset = static_cast<std::uint32_t>(headerParagraphs) * 16;
  if (h.imageOffset < 0x1C || fileSize <= h.imageOffset) return kBad;
  if (fileSize > file.size()) return "Program file is truncated";
  h.imageSize = fileSize - h.imageOffset;
  const std::uint32_t tableEnd = relocationTable + relocationCount * 4u;
  if (relocationCount > 0 && (relocationTable < 0x1C || tableEnd > h.imageOffset)) return kBad;
  for (std::uint32_t i = 0; i < relocationCount; ++i) {
    const std::uint16_t offset = fileWord(file, relocationTable + i * 4);
    const std::uint16_t segment = fileWord(file, relocationTable + i * 4 + 2);
    if (static_cast<std::uint32_t>(segment) * 16 + offset + 2 > h.imageSize) return kBad;
    h.relocations.emplace_back(offset, segment);
  }
  if (static_cast<std::uint32_t>(h.cs) * 16 + h.ip >= h.imageSize) return kBad;
  return h;
}

LoadedProgram loadProgram(Memory& memory, MemoryArena& arena, std::string_view file, bool exe,
                          std::string_view programPath, std::string_view tail,
                          const Environment& environment, std::uint16_t environmentSource,
                          std::uint16_t parentPsp) {
  std::optional<MzHeader> header;
  // Program files are read at most one byte past what memory holds.
  if (file.size() > kConventionalEnd) tooBig();
  if (exe) {
    auto parsed = parseMzHeader(file);
    if (auto* why = std::get_if<std::string>(&parsed)) throw LoadError(dos_error::kBadFormat, *why);
    header = std::get<MzHeader>(std::move(parsed));
  } else if (file.size() > kMaxComSize) {
    tooBig();
  }

  const std::string env = environmentBlock(memory, environment, environmentSource, programPath);
  const MemoryArena::Result envBlock = arena.allocate(paragraphsFor(env.size()), 0xFFFF);
  if (envBlock.error != 0) tooBig();

  // The program's block: everything for a .COM (as DOS gives it), the image and its extra
  // memory for an .EXE.
  const std::uint16_t largest = arena.largestFree();
  const std::uint32_t imageParagraphs =
      header ? paragraphsFor(header->imageSize)
             : paragraphsFor(static_cast<std::uint32_t>(file.size()) + 0x100 + 2);
  const std::uint32_t minimum =
      header ? 0x10 + imageParagraphs + header->minExtraParagraphs : imageParagraphs;
  if (minimum > largest) {
    arena.free(envBlock.segment);
    tooBig();
  }
  std::uint32_t wanted = largest;
  if (header && header->maxExtraParagraphs != 0xFFFF) {
    wanted = std::clamp<std::uint32_t>(0x10 + imageParagraphs + header->maxExtraParagraphs, minimum,
                                       largest);
  }
  const MemoryArena::Result block = arena.allocate(static_cast<std::uint16_t>(wanted), 0xFFFF);
  const std::uint16_t psp = block.segment;
  arena.setOwner(psp, psp);
  arena.setOwner(envBlock.segment, psp);
  memory.write(linear(envBlock.segment, 0), env);
  const auto endSegment = static_cast<std::uint16_t>(psp + wanted);
  buildPsp(memory, psp, endSegment, envBlock.segment, parentPsp, tail);

  LoadedProgram loaded;
  loaded.psp = psp;
  Registers& r = loaded.registers;
  r.ds = r.es = psp;
  r.flags = 0x0202;
  if (!header) {
    memory.write(linear(psp, 0x100), file);
    r.cs = r.ss = psp;
    r.ip = 0x100;
    // The stack at the top of the segment (or of a smaller block), with a zero word on it so
    // that a RET reaches the INT 20h at PSP:0.
    const std::uint32_t top = std::min<std::uint32_t>(wanted * 16u, 0x10000u) - 2;
    r.sp = static_cast<std::uint16_t>(top);
    memory.setWord(linear(psp, r.sp), 0);
    return loaded;
  }
  const auto loadSegment = static_cast<std::uint16_t>(psp + 0x10);
  memory.write(linear(loadSegment, 0), file.substr(header->imageOffset, header->imageSize));
  for (const auto& [offset, segment] : header->relocations) {
    const std::uint32_t at = linear(static_cast<std::uint16_t>(loadSegment + segment), offset);
    memory.setWord(at, static_cast<std::uint16_t>(memory.word(at) + loadSegment));
  }
  r.cs = static_cast<std::uint16_t>(loadSegment + header->cs);
  r.ip = header->ip;
  r.ss = static_cast<std::uint16_t>(loadSegment + header->ss);
  r.sp = header->sp;
  return loaded;
}

FcbParse parseFcbName(std::string_view text, Memory& memory, std::uint32_t fcb,
                      std::uint8_t options) {
  FcbParse result;
  std::size_t i = 0;
  if ((options & 1) != 0) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && std::string_view(":.;,=+").find(text[i]) != std::string_view::npos) ++i;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  }
  auto put = [&](std::uint32_t at, std::size_t width, bool keep) {
    if (!keep) {
      for (std::size_t k = 0; k < width; ++k)
        memory.setByte(at + static_cast<std::uint32_t>(k), ' ');
    }
  };
  memory.setByte(fcb, (options & 2) != 0 ? memory.byte(fcb) : 0);
  if (i + 1 < text.size() && text[i + 1] == ':' &&
      std::isalpha(static_cast<unsigned char>(text[i]))) {
    memory.setByte(fcb, static_cast<std::uint8_t>(
                            std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1));
    i += 2;
  }
  const auto terminator = [](char c) {
    return static_cast<unsigned char>(c) < 0x21 ||
           std::string_view(":.;,=+/\"[]<>|").find(c) != std::string_view::npos;
  };
  auto field = [&](std::uint32_t at, std::size_t width, bool keep) {
    put(at, width, keep);
    std::size_t k = 0;
    bool any = false;
    while (i < text.size() && !terminator(text[i])) {
      any = true;
      if (text[i] == '*') {
        result.wildcards = true;
        for (; k < width; ++k) memory.setByte(at + static_cast<std::uint32_t>(k), '?');
      } else if (k < width) {
        if (text[i] == '?') result.wildcards = true;
        memory.setByte(
            at + static_cast<std::uint32_t>(k++),
            static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(text[i]))));
      }
      ++i;
    }
    if (any) {
      for (; k < width; ++k) memory.setByte(at + static_cast<std::uint32_t>(k), ' ');
    }
  };
  field(fcb + 1, 8, (options & 4) != 0);
  if (i < text.size() && text[i] == '.') {
    ++i;
    field(fcb + 9, 3, false);
  } else {
    put(fcb + 9, 3, (options & 8) != 0);
  }
  result.consumed = i;
  return result;
}

}  // namespace vex::dos::x86
