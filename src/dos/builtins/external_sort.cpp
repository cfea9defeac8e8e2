#include "dos/builtins/external_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <queue>

#include "dos/builtins/line_reader.h"
#include "dos/fs/dos_error.h"
#include "dos/fs/file_system.h"
#include "dos/fs/memory_budget.h"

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

// The first 8 collated bytes of a key as one number (big end first, zeros after a short
// key), so that most comparisons are one integer comparison.
std::uint64_t collatedPrefix(std::string_view key) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    const std::uint8_t b = i < key.size() ? kCollation[static_cast<unsigned char>(key[i])] : 0;
    prefix = prefix << 8 | b;
  }
  return prefix;
}

// A line shorter than the column sorts as an empty key.
std::string_view keyOf(std::string_view line, std::size_t column) {
  return line.size() >= column ? line.substr(column - 1) : std::string_view();
}

// What a line and its bookkeeping cost while held: the bytes, its item and the item's share
// of the merge buffer of a stable sort.
constexpr std::size_t kPerLineCost = 2 * sizeof(std::uint64_t) * 2;

// Runs merged at once: each takes a read buffer, so a very large input merges in passes.
constexpr std::size_t kMaxFanIn = 64;

void writeAllTo(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw DosError(errno == ENOSPC || errno == EFBIG ? DosErrc::kDiskFull : hostError(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Output to a scratch run through a buffer of its own.
class RunWriter {
 public:
  explicit RunWriter(int fd) : fd_(fd) { buffer_.reserve(kBytes); }
  void line(std::string_view text) {
    if (buffer_.size() + text.size() + 1 > kBytes) flush();
    if (text.size() + 1 > kBytes) {
      writeAllTo(fd_, text);
      writeAllTo(fd_, "\n");
      return;
    }
    buffer_ += text;
    buffer_ += '\n';
  }
  void flush() {
    writeAllTo(fd_, buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBytes = 1 << 20;
  int fd_;
  std::string buffer_;
};

void rewind(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) throw DosError(hostError(errno));
}

std::size_t testBudget = 0;

}  // namespace

std::size_t sortBudget() { return testBudget != 0 ? testBudget : kMemoryBudget; }
void setSortBudgetForTesting(std::size_t bytes) { testBudget = bytes; }

bool collatesBefore(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t x = kCollation[static_cast<unsigned char>(a[i])];
    const std::uint8_t y = kCollation[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

ExternalSort::ExternalSort(SortOrder order, std::size_t budget, std::filesystem::path scratchFolder)
    : order_(order), budget_(budget), scratchFolder_(std::move(scratchFolder)) {}

void ExternalSort::add(std::string_view line) {
  if (line.size() > UINT32_MAX) throw LineTooLong();
  const std::size_t held = arena_.size() + items_.size() * kPerLineCost;
  if (!items_.empty() &&
      (held + line.size() + kPerLineCost > budget_ || arena_.size() + line.size() > UINT32_MAX)) {
    spill();
  }
  // Reserved once: growing by doubling would copy the lines and hold them twice meanwhile.
  if (const std::size_t whole = std::min(budget_, kMemoryBudget); arena_.capacity() < whole) {
    arena_.reserve(whole);
  }
  const auto start = static_cast<std::uint32_t>(arena_.size());
  arena_ += line;
  items_.push_back(
      {collatedPrefix(keyOf(line, order_.column)), start, static_cast<std::uint32_t>(line.size())});
}

void ExternalSort::sortChunk() {
  const std::size_t column = order_.column;
  auto before = [this, column](const Item& a, const Item& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return collatesBefore(keyOf(lineOf(a), column), keyOf(lineOf(b), column));
  };
  // Stable either way: equal keys keep their input order, also in reverse.
  if (order_.reverse) {
    std::stable_sort(items_.begin(), items_.end(),
                     [&before](const Item& a, const Item& b) { return before(b, a); });
  } else {
    std::stable_sort(items_.begin(), items_.end(), before);
  }
}

FileDescriptor ExternalSort::newScratchFile() const {
  std::vector<std::filesystem::path> folders;
  if (!scratchFolder_.empty()) folders.push_back(scratchFolder_);
  const char* tmp = std::getenv("TMPDIR");
  folders.emplace_back(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  int lastError = ENOENT;
  for (const std::filesystem::path& folder : folders) {
    // Unnamed where the file system can: nothing to clean up, whatever stops us.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return FileDescriptor(fd);
    lastError = errno;
    std::string name = (folder / ".vexsortXXXXXX").string();
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) {
      ::unlink(name.c_str());
      return FileDescriptor(named);
    }
    lastError = errno;
  }
  throw DosError(lastError == ENOSPC ? DosErrc::kDiskFull : hostError(lastError));
}

void ExternalSort::spill() {
  sortChunk();
  FileDescriptor run = newScratchFile();
  RunWriter writer(run.get());
  for (const Item& item : items_) writer.line(lineOf(item));
  writer.flush();
  runs_.push_back(std::move(run));
  levels_.push_back(0);
  ++spills_;
  items_.clear();
  arena_.clear();
  // A full set of runs of one level at the end becomes one run of the next: the runs held
  // stay few (each is an open file) and every line is merged once per level.
  while (runs_.size() >= kMaxFanIn) {
    const std::size_t first = runs_.size() - kMaxFanIn;
    const int level = levels_.back();
    if (!std::all_of(levels_.begin() + static_cast<std::ptrdiff_t>(first), levels_.end(),
                     [level](int l) { return l == level; })) {
      break;
    }
    collapse(first, runs_.size());
  }
}

void ExternalSort::collapse(std::size_t first, std::size_t last) {
  FileDescriptor merged = newScratchFile();
  RunWriter writer(merged.get());
  mergeRuns(first, last, [&writer](std::string_view line) { writer.line(line); });
  writer.flush();
  const int level = levels_[first] + 1;
  const auto from = static_cast<std::ptrdiff_t>(first);
  const auto to = static_cast<std::ptrdiff_t>(last);
  runs_.erase(runs_.begin() + from, runs_.begin() + to);
  levels_.erase(levels_.begin() + from, levels_.begin() + to);
  runs_.insert(runs_.begin() + from, std::move(merged));
  levels_.insert(levels_.begin() + from, level);
}

void ExternalSort::mergeRuns(std::size_t first, std::size_t last,
                             const std::function<void(std::string_view)>& emit) {
  struct Head {
    std::uint64_t prefix;
    std::size_t run;  // earlier runs hold earlier input: the tie-break that keeps it stable
    std::string_view line;
  };
  const std::size_t count = last - first;
  const std::size_t chunk = std::clamp<std::size_t>(budget_ / (count + 1), 4096, 1 << 20);
  std::vector<LineReader> readers;
  readers.reserve(count);
  for (std::size_t k = first; k < last; ++k) {
    rewind(runs_[k].get());
    readers.emplace_back(runs_[k].get(), LineReader::Format::kRaw, kMaxHeldLine, chunk);
  }
  const std::size_t column = order_.column;
  const bool reverse = order_.reverse;
  auto after = [column, reverse](const Head& a, const Head& b) {
    // The heap's top is the head that goes first.
    bool aFirst = false;
    bool bFirst = false;
    if (a.prefix != b.prefix) {
      aFirst = (a.prefix < b.prefix) != reverse;
      bFirst = !aFirst;
    } else {
      const std::string_view ka = keyOf(a.line, column);
      const std::string_view kb = keyOf(b.line, column);
      aFirst = reverse ? collatesBefore(kb, ka) : collatesBefore(ka, kb);
      bFirst = reverse ? collatesBefore(ka, kb) : collatesBefore(kb, ka);
    }
    if (aFirst != bFirst) return bFirst;
    return a.run > b.run;
  };
  std::priority_queue<Head, std::vector<Head>, decltype(after)> heads(after);
  for (std::size_t k = 0; k < count; ++k) {
    if (const auto line = readers[k].next()) {
      heads.push({collatedPrefix(keyOf(*line, column)), k, *line});
    }
  }
  while (!heads.empty()) {
    const Head top = heads.top();
    heads.pop();
    emit(top.line);
    if (const auto line = readers[top.run].next()) {
      heads.push({collatedPrefix(keyOf(*line, column)), top.run, *line});
    }
  }
}

void ExternalSort::finish(const std::function<void(std::string_view)>& emit) {
  if (runs_.empty()) {
    sortChunk();
    for (const Item& item : items_) emit(lineOf(item));
    return;
  }
  if (!items_.empty()) spill();
  std::string().swap(arena_);
  std::vector<Item>().swap(items_);
  // Too many runs to read at once: the latest are merged into one run in their place.
  while (runs_.size() > kMaxFanIn) collapse(runs_.size() - kMaxFanIn, runs_.size());
  mergeRuns(0, runs_.size(), emit);
}

}  // namespace vex::dos::builtins
