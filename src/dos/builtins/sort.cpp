// SORT: sorts the lines of a file or of the standard input to the standard output, in the
// collating order of DOS's code page 437 (letters without regard to case or accent).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

// The weight of each code page 437 byte: lower case as upper case, accented letters with
// their base letter, the currency signs with $; everything else itself.
constexpr std::array<std::uint8_t, 256> kCollation = [] {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  for (int c = 'a'; c <= 'z'; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 32);
  constexpr std::pair<int, char> kAccented[] = {
      {0x80, 'C'}, {0x81, 'U'}, {0x82, 'E'}, {0x83, 'A'}, {0x84, 'A'}, {0x85, 'A'}, {0x86, 'A'},
      {0x87, 'C'}, {0x88, 'E'}, {0x89, 'E'}, {0x8A, 'E'}, {0x8B, 'I'}, {0x8C, 'I'}, {0x8D, 'I'},
      {0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'}, {0x91, 'A'}, {0x92, 'A'}, {0x93, 'O'}, {0x94, 'O'},
      {0x95, 'O'}, {0x96, 'U'}, {0x97, 'U'}, {0x98, 'Y'}, {0x99, 'O'}, {0x9A, 'U'}, {0x9B, '$'},
      {0x9C, '$'}, {0x9D, '$'}, {0x9E, '$'}, {0x9F, '$'}, {0xA0, 'A'}, {0xA1, 'I'}, {0xA2, 'O'},
      {0xA3, 'U'}, {0xA4, 'N'}, {0xA5, 'N'}, {0xA6, 'A'}, {0xA7, 'O'}, {0xE1, 'S'},
  };
  for (const auto& [code, base] : kAccented) {
    t[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(base);
  }
  return t;
}();

bool collatesBefore(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t x = kCollation[static_cast<unsigned char>(a[i])];
    const std::uint8_t y = kCollation[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

struct SortOptions {
  bool reverse = false;
  std::size_t column = 1;  // where the key starts, from 1
};

// "/R" and "/+n"; n is read up to its first non-digit ("/+2.5" is column 2) and must be 1 or
// more. Returns the offending switch text when one is not understood.
std::optional<std::string> parseSwitches(const Arguments& parsed, SortOptions& options) {
  for (const std::string& s : parsed.switches) {
    if (system::equalsIgnoreCase(s, "R")) {
      options.reverse = true;
      continue;
    }
    std::size_t column = 0;
    std::size_t digits = 0;
    if (!s.empty() && s[0] == '+') {
      while (digits + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[digits + 1])) &&
             column < 100000) {
        column = column * 10 + static_cast<std::size_t>(s[digits + 1] - '0');
        ++digits;
      }
    }
    if (digits == 0 || column == 0) return s;
    options.column = column;
  }
  return std::nullopt;
}

// A line to sort: the first 8 collated bytes of its key as one number (big end first, zeros
// after a short key), so that most comparisons are one integer comparison.
struct SortItem {
  std::uint64_t prefix;
  std::uint32_t index;
};

std::uint64_t collatedPrefix(std::string_view key) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint8_t b = i < key.size() ? kCollation[static_cast<unsigned char>(key[i])] : 0;
    prefix = prefix << 8 | b;
  }
  return prefix;
}

}  // namespace

int cmdSort(DosSession& session, const CommandArgs& args) {
  SortOptions options;
  if (const auto bad = parseSwitches(args.parsed, options)) {
    session.err("Invalid switch - /" + *bad + "\r\n");
    return 1;
  }
  if (!checkWordCount(session, args, 1)) return 1;

  std::string text;
  const bool fromFile =
      !args.parsed.words.empty() && deviceOf(args.parsed.words[0]) != Device::kCon;
  if (fromFile) {
    const std::string& name = args.parsed.words[0];
    if (deviceOf(name) == Device::kNone) {
      try {
        if (unusableName(name) || hasWildcards(name)) throw DosError(DosErrc::kFileNotFound);
        text = system::readOpenFile(session.files.openForReading(name).get());
      } catch (const DosError& e) {
        session.err(e.code() == DosErrc::kInvalidDrive   ? "Invalid drive specification\r\n"
                    : e.code() == DosErrc::kAccessDenied ? "Access denied\r\n"
                                                         : "File not found\r\n");
        return 1;
      }
    }
  } else {
    while (const std::optional<std::string> line = session.readLine()) {
      // Ctrl-Z ends the input; what stands before it on its line still counts.
      const std::size_t eof = line->find('\x1a');
      if (eof == 0) break;
      text.append(*line, 0, eof);
      text += '\n';
      if (eof != std::string::npos) break;
    }
  }

  const std::vector<std::string_view> lines = system::splitLines(text);
  if (lines.size() > UINT32_MAX) throw DosError(DosErrc::kTooManyFiles);
  std::vector<std::string_view> keys;
  std::vector<SortItem> items;
  keys.reserve(lines.size());
  items.reserve(lines.size());
  for (std::string_view line : lines) {
    // A line shorter than the column sorts as an empty key.
    const std::string_view key =
        line.size() >= options.column ? line.substr(options.column - 1) : std::string_view();
    items.push_back({collatedPrefix(key), static_cast<std::uint32_t>(keys.size())});
    keys.push_back(key);
  }
  auto before = [&keys](const SortItem& a, const SortItem& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return collatesBefore(keys[a.index], keys[b.index]);
  };
  // Stable either way: equal keys keep their input order, also in reverse.
  if (options.reverse) {
    std::stable_sort(items.begin(), items.end(),
                     [&before](const SortItem& a, const SortItem& b) { return before(b, a); });
  } else {
    std::stable_sort(items.begin(), items.end(), before);
  }

  std::string output;
  output.reserve(text.size() + lines.size() * 2);
  for (const SortItem& item : items) {
    output += lines[item.index];
    output += "\r\n";
  }
  session.out(output);
  return 0;
}

}  // namespace vex::dos::builtins
