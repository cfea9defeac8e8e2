// FC: compares two files line by line (resynchronising after a difference) or byte by byte,
// and shows the differences in DOS's blocks: each file's name, the last matching line, the
// differing lines and the first line that matches again.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "dos/builtins/fc_text.h"
#include "dos/builtins/file_copy.h"
#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

std::size_t numberOf(std::string_view digits) {
  std::size_t n = 0;
  for (char c : digits)
    n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(c - '0'), 65535);
  return n;
}

std::optional<std::string> parseSwitches(const Arguments& parsed, FcOptions& o) {
  using system::equalsIgnoreCase;
  for (const std::string& s : parsed.switches) {
    if (equalsIgnoreCase(s, "C")) {
      o.ignoreCase = true;
    } else if (equalsIgnoreCase(s, "N")) {
      o.lineNumbers = true;
    } else if (equalsIgnoreCase(s, "A")) {
      o.abbreviate = true;
    } else if (equalsIgnoreCase(s, "W")) {
      o.compressBlanks = true;
    } else if (equalsIgnoreCase(s, "T")) {
      o.keepTabs = true;
    } else if (equalsIgnoreCase(s, "L")) {
      o.text = true;
    } else if (equalsIgnoreCase(s, "B")) {
      o.binary = true;
    } else if (s.size() > 2 && equalsIgnoreCase(s.substr(0, 2), "LB") && allDigits(s.substr(2)) &&
               numberOf(s.substr(2)) > 0) {
      o.bufferLines = numberOf(s.substr(2));
    } else if (allDigits(s) && numberOf(s) > 0) {
      o.resyncLines = numberOf(s);
    } else {
      return s;
    }
  }
  return std::nullopt;
}

bool binaryByName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_of("\\/:", dot) != std::string_view::npos) {
    return false;
  }
  const std::string ext = system::upperAscii(name.substr(dot + 1));
  for (const char* e : {"EXE", "COM", "SYS", "OBJ", "LIB", "BIN"}) {
    if (ext == e) return true;
  }
  return false;
}

// Reads up to size bytes; short only at the end of the file.
std::size_t readFull(int fd, char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DosError(DosErrc::kAccessDenied);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

int compareBinary(int a, int b, const std::string& nameA, const std::string& nameB,
                  FcReport& report) {
  constexpr std::size_t kChunk = 65536;
  std::string bufA(kChunk, '\0');
  std::string bufB(kChunk, '\0');
  std::uint64_t offset = 0;
  bool differ = false;
  for (;;) {
    report.checkBreak();
    const std::size_t gotA = readFull(a, bufA.data(), kChunk);
    const std::size_t gotB = readFull(b, bufB.data(), kChunk);
    const std::size_t both = std::min(gotA, gotB);
    for (std::size_t k = 0; k < both; ++k) {
      if (bufA[k] == bufB[k]) continue;
      char line[48];
      std::snprintf(line, sizeof line, "%08llX: %02X %02X\r\n",
                    static_cast<unsigned long long>(offset + k),
                    static_cast<unsigned char>(bufA[k]), static_cast<unsigned char>(bufB[k]));
      report.add(line);
      differ = true;
    }
    offset += both;
    if (gotA != gotB) {
      report.add("FC: " + (gotA > gotB ? nameA : nameB) + " longer than " +
                 (gotA > gotB ? nameB : nameA) + "\r\n\r\n");
      return 1;
    }
    if (gotA < kChunk) break;
  }
  report.add(differ ? "\r\n" : "FC: no differences encountered\r\n\r\n");
  return differ ? 1 : 0;
}

}  // namespace

int cmdFc(DosSession& session, const CommandArgs& args) {
  FcOptions options;
  if (const auto bad = parseSwitches(args.parsed, options)) {
    session.err("Invalid switch - /" + *bad + "\r\n");
    return 2;
  }
  const auto& words = args.parsed.words;
  if (words.size() < 2) {
    session.err("FC: Insufficient number of file specifications\r\n");
    return 2;
  }
  if (!checkWordCount(session, args, 2)) return 2;

  const std::string nameA = system::upperAscii(words[0]);
  const std::string nameB = system::upperAscii(words[1]);
  FileDescriptor files[2];
  for (int k = 0; k < 2; ++k) {
    try {
      const std::string& word = words[static_cast<std::size_t>(k)];
      if (unusableName(word) || hasWildcards(word) || deviceOf(word) != Device::kNone) {
        throw DosError(DosErrc::kFileNotFound);
      }
      files[k] = session.files.openForReading(word);
    } catch (const DosError&) {
      session.err("FC: cannot open " + (k == 0 ? nameA : nameB) +
                  " - No such file or directory\r\n");
      return 2;
    }
  }

  FcReport report(session);
  report.add("Comparing files " + nameA + " and " + nameB + "\r\n");
  int code = 0;
  try {
    const bool binary =
        options.binary || (!options.text && (binaryByName(nameA) || binaryByName(nameB)));
    code = binary ? compareBinary(files[0].get(), files[1].get(), nameA, nameB, report)
                  : compareTextFiles(files[0].get(), nameA, files[1].get(), nameB, options, report);
  } catch (const DosError&) {
    report.flush();
    session.err("FC: cannot read " + nameA + " or " + nameB + "\r\n");
    return 2;
  }
  report.flush();
  return code;
}

}  // namespace vex::dos::builtins
