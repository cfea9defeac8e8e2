#include "dos/builtins/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dos/fs/dos_error.h"
#include "dos/fs/file_system.h"

namespace vex::dos::builtins {

LineReader::LineReader(int fd, Format format, std::size_t maxLine, std::size_t chunk)
    : fd_(fd), format_(format), maxLine_(maxLine), chunk_(chunk) {}

bool LineReader::fill() {
  if (eof_) return false;
  // Keep the unfinished line at the front; grow only when it fills the whole buffer.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() - end_ < chunk_ / 2) {
    if (end_ > maxLine_ + 1) throw LineTooLong();
    buffer_.resize(end_ + chunk_);
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DosError(hostError(errno));
    if (n == 0) {
      eof_ = true;
      return false;
    }
    const std::size_t start = end_;
    end_ += static_cast<std::size_t>(n);
    if (format_ == Format::kDosText) {
      // Nothing after a Ctrl-Z is text: the file ends there.
      if (const void* z = std::memchr(buffer_.data() + start, '\x1a', end_ - start)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(z) - buffer_.data());
        eof_ = true;
      }
    }
    return true;
  }
}

std::optional<std::string_view> LineReader::next() {
  std::size_t scanned = begin_;
  for (;;) {
    const char* nl =
        static_cast<const char*>(std::memchr(buffer_.data() + scanned, '\n', end_ - scanned));
    if (nl != nullptr || eof_) {
      const std::size_t stop = nl != nullptr ? static_cast<std::size_t>(nl - buffer_.data()) : end_;
      if (nl == nullptr && stop == begin_) return std::nullopt;
      std::string_view line(buffer_.data() + begin_, stop - begin_);
      begin_ = nl != nullptr ? stop + 1 : end_;
      lastHadLineEnd_ = nl != nullptr;
      if (line.size() > maxLine_) throw LineTooLong();
      if (format_ == Format::kDosText && !line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      return line;
    }
    const std::size_t held = end_ - begin_;
    fill();
    scanned = begin_ + held;
  }
}

}  // namespace vex::dos::builtins
