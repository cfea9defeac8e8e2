// FC: compares two files line by line (resynchronising after a difference) or byte by byte,
// and shows the differences in DOS's blocks: each file's name, the last matching line, the
// differing lines and the first line that matches again.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

struct FcOptions {
  bool ignoreCase = false;        // /C
  bool lineNumbers = false;       // /N
  bool abbreviate = false;        // /A
  bool compressBlanks = false;    // /W
  bool keepTabs = false;          // /T
  bool text = false;              // /L
  bool binary = false;            // /B
  std::size_t bufferLines = 100;  // /LBn: how far a resynchronisation may look
  std::size_t resyncLines = 2;    // /nnnn: matching lines that end a difference
};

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

// Upper case for ASCII and for the letters of code page 437 that have both cases.
char upper437(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  switch (b) {
    case 0x81:
      return '\x9a';
    case 0x82:
      return '\x90';
    case 0x84:
      return '\x8e';
    case 0x86:
      return '\x8f';
    case 0x87:
      return '\x80';
    case 0x91:
      return '\x92';
    case 0x94:
      return '\x99';
    case 0xa4:
      return '\xa5';
    default:
      return c;
  }
}

// What a line is compared by: tabs as spaces to the next multiple of 8 (unless /T), runs of
// blanks as one and none at the ends (/W), upper case (/C).
std::string compareKey(std::string_view line, const FcOptions& o) {
  std::string key;
  key.reserve(line.size());
  for (char c : line) {
    if (c == '\t' && !o.keepTabs) {
      do key += ' ';
      while (key.size() % 8 != 0);
    } else {
      key += c;
    }
  }
  if (o.compressBlanks) {
    std::string compact;
    bool blank = false;
    for (char c : key) {
      if (c == ' ' || c == '\t') {
        blank = true;
        continue;
      }
      if (blank && !compact.empty()) compact += ' ';
      blank = false;
      compact += c;
    }
    key = std::move(compact);
  }
  if (o.ignoreCase) {
    for (char& c : key) c = upper437(c);
  }
  return key;
}

struct TextFile {
  std::string name;  // as shown
  std::string data;
  std::vector<std::string_view> lines;
  std::vector<std::string> keys;
};

class Report {
 public:
  explicit Report(DosSession& session) : session_(session) {}
  ~Report() = default;
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  void add(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= 65536) flush();
  }
  void flush() {
    session_.out(buffer_);
    buffer_.clear();
  }

 private:
  DosSession& session_;
  std::string buffer_;
};

class TextComparison {
 public:
  TextComparison(const TextFile& a, const TextFile& b, const FcOptions& o, Report& report)
      : a_(a), b_(b), o_(o), report_(report) {}

  // 0 without differences, 1 with (also when they are too different to resynchronise).
  int run() {
    std::size_t i = 0;
    std::size_t j = 0;
    int blocks = 0;
    const std::size_t na = a_.lines.size();
    const std::size_t nb = b_.lines.size();
    while (i < na || j < nb) {
      if (i < na && j < nb && a_.keys[i] == b_.keys[j]) {
        ++i;
        ++j;
        continue;
      }
      std::size_t p = 0;
      std::size_t q = 0;
      if (!resynchronise(i, j, p, q)) {
        report_.add("Resynch failed.  Files are too different.\r\n");
        return 1;
      }
      showBlock(a_, i, p);
      showBlock(b_, j, q);
      report_.add("*****\r\n\r\n");
      ++blocks;
      i += p;
      j += q;
    }
    if (blocks == 0) report_.add("FC: no differences encountered\r\n\r\n");
    return blocks == 0 ? 0 : 1;
  }

 private:
  // The nearest offsets (p, q) after a difference at (i, j) where the files agree again for
  // resyncLines lines, or run out together; looks no further than bufferLines lines.
  bool resynchronise(std::size_t i, std::size_t j, std::size_t& p, std::size_t& q) const {
    for (std::size_t k = 1; k <= o_.bufferLines; ++k) {
      for (std::size_t t = 0; t <= k; ++t) {
        if (agreeAt(i + t, j + k)) {
          p = t;
          q = k;
          return true;
        }
        if (t != k && agreeAt(i + k, j + t)) {
          p = k;
          q = t;
          return true;
        }
      }
    }
    return false;
  }

  bool agreeAt(std::size_t x, std::size_t y) const {
    const std::size_t na = a_.lines.size();
    const std::size_t nb = b_.lines.size();
    if (x > na || y > nb) return false;
    std::size_t run = 0;
    while (run < o_.resyncLines && x + run < na && y + run < nb &&
           a_.keys[x + run] == b_.keys[y + run]) {
      ++run;
    }
    return run == o_.resyncLines || (x + run == na && y + run == nb);
  }

  // The block of one file: its name, the last line that matched, the differing lines and the
  // line where they match again.
  void showBlock(const TextFile& f, std::size_t start, std::size_t count) {
    report_.add("***** " + f.name + "\r\n");
    std::vector<std::size_t> shown;
    if (start > 0) shown.push_back(start - 1);
    for (std::size_t k = 0; k < count; ++k) shown.push_back(start + k);
    if (start + count < f.lines.size()) shown.push_back(start + count);
    if (o_.abbreviate && shown.size() > 2) {
      showLine(f, shown.front());
      report_.add("...\r\n");
      showLine(f, shown.back());
      return;
    }
    for (std::size_t n : shown) showLine(f, n);
  }

  void showLine(const TextFile& f, std::size_t n) {
    if (o_.lineNumbers) {
      char number[32];
      std::snprintf(number, sizeof number, "%5zu:  ", n + 1);
      report_.add(number);
    }
    report_.add(f.lines[n]);
    report_.add("\r\n");
  }

  const TextFile& a_;
  const TextFile& b_;
  const FcOptions& o_;
  Report& report_;
};

int compareBinary(const std::filesystem::path& hostA, const std::filesystem::path& hostB,
                  const std::string& nameA, const std::string& nameB, Report& report) {
  std::ifstream a(hostA, std::ios::binary);
  std::ifstream b(hostB, std::ios::binary);
  if (!a || !b) throw DosError(DosErrc::kAccessDenied);
  constexpr std::size_t kChunk = 65536;
  std::string bufA(kChunk, '\0');
  std::string bufB(kChunk, '\0');
  std::uint64_t offset = 0;
  bool differ = false;
  for (;;) {
    a.read(bufA.data(), kChunk);
    b.read(bufB.data(), kChunk);
    const auto gotA = static_cast<std::size_t>(a.gcount());
    const auto gotB = static_cast<std::size_t>(b.gcount());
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
  std::filesystem::path hosts[2];
  UniqueFd opened[2];
  for (int k = 0; k < 2; ++k) {
    try {
      const std::string& word = words[static_cast<std::size_t>(k)];
      if (unusableName(word) || hasWildcards(word) || deviceOf(word) != Device::kNone) {
        throw DosError(DosErrc::kFileNotFound);
      }
      opened[k] = session.files.openForReading(word);
      hosts[k] = system::openFilePath(opened[k].get());
    } catch (const DosError&) {
      session.err("FC: cannot open " + (k == 0 ? nameA : nameB) +
                  " - No such file or directory\r\n");
      return 2;
    }
  }

  Report report(session);
  report.add("Comparing files " + nameA + " and " + nameB + "\r\n");
  int code = 0;
  try {
    const bool binary =
        options.binary || (!options.text && (binaryByName(nameA) || binaryByName(nameB)));
    if (binary) {
      code = compareBinary(hosts[0], hosts[1], nameA, nameB, report);
    } else {
      TextFile files[2];
      for (int k = 0; k < 2; ++k) {
        TextFile& f = files[k];
        f.name = k == 0 ? nameA : nameB;
        f.data = system::readHostFile(hosts[k]);
        f.lines = system::splitLines(f.data);
        f.keys.reserve(f.lines.size());
        for (std::string_view line : f.lines) f.keys.push_back(compareKey(line, options));
      }
      code = TextComparison(files[0], files[1], options, report).run();
    }
  } catch (const DosError&) {
    report.flush();
    session.err("FC: cannot read " + nameA + " or " + nameB + "\r\n");
    return 2;
  }
  report.flush();
  return code;
}

}  // namespace vex::dos::builtins
