#include "dos/builtins/fc_text.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "dos/fs/dos_error.h"
#include "dos/fs/file_system.h"
#include "dos/session.h"

namespace vex::dos::builtins {

void FcReport::add(std::string_view text) {
  buffer_ += text;
  if (buffer_.size() >= 65536) flush();
}

void FcReport::flush() {
  if (!buffer_.empty()) session_.out(buffer_);
  buffer_.clear();
}

void FcReport::checkBreak() { session_.checkBreak(); }

namespace {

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

// A line as FC keeps it: where it stands, and a fingerprint of what it is compared by.
struct Line {
  std::uint64_t offset = 0;  // of its first byte
  std::uint64_t length = 0;  // without its line end
  std::uint64_t number = 0;  // from 1
  std::uint64_t keyLength = 0;
  std::uint64_t hashA = 0;
  std::uint64_t hashB = 0;
  bool sameKey(const Line& other) const {
    return keyLength == other.keyLength && hashA == other.hashA && hashB == other.hashB;
  }
};

// What a line is compared by, built a byte at a time: tabs as spaces to the next multiple of 8
// (unless /T), runs of blanks as one and none at the ends (/W), upper case (/C). Only its
// length and two independent hashes are kept.
class KeyBuilder {
 public:
  explicit KeyBuilder(const FcOptions& o) : o_(o) {}
  void start() {
    column_ = 0;
    length_ = 0;
    hashA_ = 0xcbf29ce484222325u;
    hashB_ = 0x84222325cbf29ce4u;
    pendingBlank_ = false;
    pendingCr_ = false;
  }
  void feed(char c) {
    if (pendingCr_) {
      pendingCr_ = false;
      expand('\r');
    }
    if (c == '\r') {
      pendingCr_ = true;  // dropped if the line ends here
      return;
    }
    expand(c);
  }
  void finish(Line& line) const {
    line.keyLength = length_;
    line.hashA = hashA_;
    line.hashB = hashB_;
  }

 private:
  void expand(char c) {
    if (c == '\t' && !o_.keepTabs) {
      do {
        compress(' ');
        ++column_;
      } while (column_ % 8 != 0);
      return;
    }
    compress(c);
    ++column_;
  }
  void compress(char c) {
    if (o_.compressBlanks) {
      if (c == ' ' || c == '\t') {
        pendingBlank_ = true;
        return;
      }
      if (pendingBlank_ && length_ > 0) emit(' ');
      pendingBlank_ = false;
    }
    emit(c);
  }
  void emit(char c) {
    const auto b = static_cast<unsigned char>(o_.ignoreCase ? upper437(c) : c);
    hashA_ = (hashA_ ^ b) * 0x100000001b3u;
    hashB_ = ((hashB_ << 7 | hashB_ >> 57) ^ (b + 1u)) * 0x9e3779b97f4a7c15u;
    ++length_;
  }

  const FcOptions& o_;
  std::uint64_t column_ = 0;
  std::uint64_t length_ = 0;
  std::uint64_t hashA_ = 0;
  std::uint64_t hashB_ = 0;
  bool pendingBlank_ = false;
  bool pendingCr_ = false;
};

[[noreturn]] void throwRead(int err) { throw DosError(hostError(err, DosErrc::kAccessDenied)); }

// One file read forward once, with the lines a resynchronisation may look at ahead of the
// comparison and the last line behind it.
class LineSource {
 public:
  LineSource(int fd, std::string name, const FcOptions& o, std::size_t windowLines)
      : fd_(fd), name_(std::move(name)), key_(o), windowLines_(windowLines) {
    buffer_.resize(kBufferBytes);
  }

  const std::string& name() const { return name_; }
  // Whether line n (from 0) ahead of the comparison exists; reads up to it.
  bool has(std::size_t n) {
    while (window_.size() <= n && window_.size() < windowLines_) {
      Line line;
      if (!readLine(line)) return false;
      window_.push_back(line);
    }
    return n < window_.size();
  }
  const Line& at(std::size_t n) const { return window_[n]; }
  bool windowEmpty() const { return window_.empty(); }
  // The comparison moves past n lines ahead.
  void drop(std::size_t n) {
    if (n == 0) return;
    previous_ = window_[n - 1];
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  const std::optional<Line>& previous() const { return previous_; }

  // Moves both files past the lines they hold byte for byte alike from here, a buffer at a
  // time, without looking at them one by one. Only while nothing is held ahead. False when
  // no whole line was passed.
  static bool skipAlike(LineSource& a, LineSource& b) {
    if (!a.window_.empty() || !b.window_.empty()) return false;
    a.topUp();
    b.topUp();
    const char* pa = a.buffer_.data() + a.pos_;
    const char* pb = b.buffer_.data() + b.pos_;
    std::size_t n = std::min(a.end_ - a.pos_, b.end_ - b.pos_);
    if (const void* z = std::memchr(pa, '\x1a', n))
      n = static_cast<std::size_t>(static_cast<const char*>(z) - pa);
    std::size_t same = 0;
    constexpr std::size_t kBlock = 4096;
    while (same < n) {
      const std::size_t step = std::min(kBlock, n - same);
      if (std::memcmp(pa + same, pb + same, step) != 0) {
        same += static_cast<std::size_t>(
            std::mismatch(pa + same, pa + same + step, pb + same).first - (pa + same));
        break;
      }
      same += step;
    }
    const void* lastEnd = same == 0 ? nullptr : ::memrchr(pa, '\n', same);
    if (lastEnd == nullptr) return false;
    const auto through = static_cast<std::size_t>(static_cast<const char*>(lastEnd) - pa);
    const auto lines = static_cast<std::uint64_t>(std::count(pa, pa + through + 1, '\n'));
    const void* before = through == 0 ? nullptr : ::memrchr(pa, '\n', through);
    const std::size_t lineStart =
        before == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(before) - pa) + 1;
    std::size_t length = through - lineStart;
    if (length > 0 && pa[through - 1] == '\r') --length;
    for (LineSource* s : {&a, &b}) {
      Line last;
      last.offset = s->bufferOffset_ + s->pos_ + lineStart;
      last.length = length;
      last.number = s->nextNumber_ + lines - 1;
      s->previous_ = last;
      s->nextNumber_ += lines;
      s->pos_ += through + 1;
    }
    return true;
  }

  // The line's bytes as the file holds them, to the report.
  void show(const Line& line, FcReport& report) {
    std::string piece;
    std::uint64_t done = 0;
    while (done < line.length) {
      piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(line.length - done, 65536)));
      const ssize_t n =
          ::pread(fd_, piece.data(), piece.size(), static_cast<off_t>(line.offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throwRead(errno);
      if (n == 0) break;  // the file shrank under us; show what is there
      report.add(std::string_view(piece.data(), static_cast<std::size_t>(n)));
      done += static_cast<std::uint64_t>(n);
    }
  }

 private:
  static constexpr std::size_t kBufferBytes = 256 * 1024;

  // Keeps at least half a buffer of unread bytes where the file has them.
  void topUp() {
    if (textEnded_ || end_ - pos_ >= kBufferBytes / 2) return;
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    bufferOffset_ += pos_;
    end_ -= pos_;
    pos_ = 0;
    while (end_ < buffer_.size()) {
      const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throwRead(errno);
      if (n == 0) {
        textEnded_ = true;
        break;
      }
      end_ += static_cast<std::size_t>(n);
    }
  }

  // The next line from the file; false at the end of its text (its end or a Ctrl-Z).
  bool readLine(Line& line) {
    line.offset = bufferOffset_ + pos_;
    line.number = nextNumber_;
    key_.start();
    std::uint64_t length = 0;
    bool any = false;
    bool lastWasCr = false;
    for (;;) {
      if (pos_ == end_) {
        topUp();
        if (pos_ == end_) break;
      }
      const char c = buffer_[pos_];
      if (c == '\x1a') {
        // Nothing after it is text.
        end_ = pos_;
        textEnded_ = true;
        break;
      }
      ++pos_;
      if (c == '\n') {
        any = true;
        break;
      }
      any = true;
      key_.feed(c);
      lastWasCr = c == '\r';
      ++length;
    }
    if (!any) return false;
    if (lastWasCr) --length;
    line.length = length;
    key_.finish(line);
    ++nextNumber_;
    return true;
  }

  int fd_;
  std::string name_;
  KeyBuilder key_;
  std::size_t windowLines_;
  std::string buffer_;
  std::uint64_t bufferOffset_ = 0;  // the file offset of buffer_[0]
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool textEnded_ = false;
  std::uint64_t nextNumber_ = 1;
  std::deque<Line> window_;
  std::optional<Line> previous_;
};

class TextComparison {
 public:
  TextComparison(LineSource& a, LineSource& b, const FcOptions& o, FcReport& report)
      : a_(a), b_(b), o_(o), report_(report) {}

  int run() {
    int blocks = 0;
    for (;;) {
      report_.checkBreak();
      while (LineSource::skipAlike(a_, b_)) {
      }
      const bool moreA = a_.has(0);
      const bool moreB = b_.has(0);
      if (!moreA && !moreB) break;
      if (moreA && moreB && a_.at(0).sameKey(b_.at(0))) {
        a_.drop(1);
        b_.drop(1);
        continue;
      }
      std::size_t p = 0;
      std::size_t q = 0;
      if (!resynchronise(p, q)) {
        report_.add("Resynch failed.  Files are too different.\r\n");
        return 1;
      }
      showBlock(a_, p);
      showBlock(b_, q);
      report_.add("*****\r\n\r\n");
      ++blocks;
      a_.drop(p);
      b_.drop(q);
    }
    if (blocks == 0) report_.add("FC: no differences encountered\r\n\r\n");
    return blocks == 0 ? 0 : 1;
  }

 private:
  // The nearest offsets (p, q) after a difference where the files agree again for
  // resyncLines lines, or run out together; looks no further than bufferLines lines.
  bool resynchronise(std::size_t& p, std::size_t& q) {
    for (std::size_t k = 1; k <= o_.bufferLines; ++k) {
      for (std::size_t t = 0; t <= k; ++t) {
        if (agreeAt(t, k)) {
          p = t;
          q = k;
          return true;
        }
        if (t != k && agreeAt(k, t)) {
          p = k;
          q = t;
          return true;
        }
      }
    }
    return false;
  }

  // Whether the files agree from line x ahead in the first and y in the second.
  bool agreeAt(std::size_t x, std::size_t y) {
    if ((x > 0 && !a_.has(x - 1)) || (y > 0 && !b_.has(y - 1))) return false;
    std::size_t run = 0;
    while (run < o_.resyncLines && a_.has(x + run) && b_.has(y + run) &&
           a_.at(x + run).sameKey(b_.at(y + run))) {
      ++run;
    }
    return run == o_.resyncLines || (!a_.has(x + run) && !b_.has(y + run));
  }

  // The block of one file: its name, the last line that matched, the differing lines and the
  // line where they match again.
  void showBlock(LineSource& f, std::size_t count) {
    report_.add("***** " + f.name() + "\r\n");
    std::vector<Line> shown;
    if (f.previous()) shown.push_back(*f.previous());
    for (std::size_t k = 0; k < count; ++k) shown.push_back(f.at(k));
    if (f.has(count)) shown.push_back(f.at(count));
    if (o_.abbreviate && shown.size() > 2) {
      showLine(f, shown.front());
      report_.add("...\r\n");
      showLine(f, shown.back());
      return;
    }
    for (const Line& line : shown) showLine(f, line);
  }

  void showLine(LineSource& f, const Line& line) {
    if (o_.lineNumbers) {
      char number[32];
      std::snprintf(number, sizeof number,
                    "%5llu:  ", static_cast<unsigned long long>(line.number));
      report_.add(number);
    }
    f.show(line, report_);
    report_.add("\r\n");
  }

  LineSource& a_;
  LineSource& b_;
  const FcOptions& o_;
  FcReport& report_;
};

}  // namespace

int compareTextFiles(int fdA, const std::string& nameA, int fdB, const std::string& nameB,
                     const FcOptions& options, FcReport& report) {
  // As far as a resynchronisation looks, and one line more.
  const std::size_t window = options.bufferLines + options.resyncLines + 1;
  LineSource a(fdA, nameA, options, window);
  LineSource b(fdB, nameB, options, window);
  return TextComparison(a, b, options, report).run();
}

}  // namespace vex::dos::builtins
