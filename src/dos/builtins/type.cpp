// TYPE: writes a file to the standard output as it is, up to its end or a Ctrl-Z (DOS's end
// of a text file). The screen draws control bytes as glyphs, so nothing reaches the
// terminal as a control sequence.
#include <unistd.h>

#include <cerrno>

#include "dos/builtins/file_commands.h"
#include "dos/builtins/file_copy.h"
#include "dos/builtins/file_listing.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

void typeFile(DosSession& session, const FileDescriptor& in) {
  std::string buffer(kChunkBytes, '\0');
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw DosError(hostError(errno));
    if (n == 0) return;
    session.checkBreak();
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    const std::size_t end = chunk.find('\x1A');
    session.out(chunk.substr(0, end));
    if (end != std::string_view::npos) return;
  }
}

}  // namespace

int cmdType(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {})) return 1;
  if (args.parsed.words.empty()) {
    session.err("Required parameter missing\r\n");
    return 1;
  }
  if (!checkWordCount(session, args, 1)) return 1;
  const std::string& name = args.parsed.words[0];
  try {
    if (unusableName(name) || hasWildcards(name)) throw DosError(DosErrc::kFileNotFound);
    switch (deviceOf(name)) {
      case Device::kNone:
        typeFile(session, session.files.openForReading(name));
        return 0;
      case Device::kCon:
        while (auto line = session.readLine()) {
          session.checkBreak();
          const std::size_t end = line->find('\x1A');
          if (end != std::string::npos) {
            session.out(line->substr(0, end));
            break;
          }
          session.out(*line + "\r\n");
        }
        return 0;
      default:
        session.out(deviceText(deviceOf(name), session.clock));  // NUL, PRN, AUX: empty
        return 0;
    }
  } catch (const DosError& e) {
    switch (e.code()) {
      case DosErrc::kInvalidDrive:
        session.err("Invalid drive specification\r\n");
        break;
      case DosErrc::kPathNotFound:
        session.err("Path not found\r\n");
        break;
      case DosErrc::kDiskFull:
        session.err(std::string(e.what()) + "\r\n");
        break;
      default:
        session.err("File not found - " + upperCase(name) + "\r\n");
        break;
    }
    return 1;
  }
}

}  // namespace vex::dos::builtins
