#include "console/file_items.h"

#include "console/console.h"
#include "dos/fs/dos_error.h"

namespace vex::console {

FileItems::FileItems(dos::builtins::FileDescriptor fd)
    : fd_(std::move(fd)),
      lines_(fd_.get(), dos::builtins::LineReader::Format::kRaw, kMaxLine, 4096) {}

bool FileItems::load() const {
  if (!current_.atEnd()) return true;
  std::optional<std::string_view> line;
  try {
    line = lines_.next();
  } catch (const dos::builtins::LineTooLong&) {
    throw RuntimeError("Input past end of file");
  } catch (const dos::DosError& e) {
    throw RuntimeError(runtimeMessage(e));
  }
  if (!line) return false;
  // Items never reach past a line end, so each line is read as the whole file would be.
  std::string text(*line);
  if (lines_.lastHadLineEnd()) text += '\n';
  current_ = ItemReader(std::move(text));
  return true;
}

bool FileItems::atEnd() const { return !load(); }

std::optional<std::string> FileItems::nextText() {
  if (!load()) return std::nullopt;
  return current_.nextText();
}

std::optional<float> FileItems::nextNumber() {
  if (!load()) return std::nullopt;
  return current_.nextNumber();
}

std::optional<std::string> FileItems::nextLine() {
  if (!load()) return std::nullopt;
  return current_.nextLine();
}

}  // namespace vex::console
