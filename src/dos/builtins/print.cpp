// PRINT: prints files on the PRN device, whose output is appended to the session's print
// spool (a host file). A file goes to the spool at once, so the queue is empty afterwards.
#include <fstream>
#include <system_error>

#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

constexpr std::string_view kListDeviceError =
    "Errors on list device indicate that it\r\nmay be off-line. Please check it.\r\n";

bool isPrinterDevice(std::string_view name) {
  return deviceOf(name) == Device::kPrn && name.find_first_of(".\\/:") == std::string_view::npos;
}

// Appends the file's bytes as they are now to the spool; false when the spool cannot take
// them. The size is taken first, so a spool inside a drive folder cannot feed itself.
bool appendToSpool(const std::filesystem::path& source, const std::filesystem::path& spool) {
  std::error_code ec;
  std::filesystem::create_directories(spool.parent_path(), ec);
  std::ifstream in(source, std::ios::binary);
  if (!in) throw DosError(DosErrc::kAccessDenied);
  in.seekg(0, std::ios::end);
  std::streamoff left = in.tellg();
  in.seekg(0, std::ios::beg);
  std::ofstream out(spool, std::ios::binary | std::ios::app);
  if (!out) return false;
  char buffer[65536];
  while (left > 0 && in) {
    in.read(buffer, std::min<std::streamoff>(left, static_cast<std::streamoff>(sizeof buffer)));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    out.write(buffer, got);
    left -= got;
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

int cmdPrint(DosSession& session, const CommandArgs& args) {
  using system::equalsIgnoreCase;
  for (const std::string& s : args.parsed.switches) {
    const std::size_t colon = s.find(':');
    const std::string_view head = std::string_view(s).substr(0, colon);
    if (equalsIgnoreCase(s, "T") || equalsIgnoreCase(s, "P")) continue;
    if (colon != std::string::npos && equalsIgnoreCase(head, "D")) {
      if (!isPrinterDevice(s.substr(colon + 1))) {
        session.err("Invalid device\r\n");
        return 1;
      }
      continue;
    }
    // The resident part's buffer and timing settings mean nothing here; DOS takes them.
    const bool tuning =
        colon != std::string::npos &&
        (equalsIgnoreCase(head, "B") || equalsIgnoreCase(head, "U") ||
         equalsIgnoreCase(head, "M") || equalsIgnoreCase(head, "S") || equalsIgnoreCase(head, "Q"));
    if (!tuning) {
      session.err("Invalid switch - /" + s + "\r\n");
      return 1;
    }
  }

  if (args.parsed.words.empty()) {
    session.out("PRINT queue is empty\r\n");
    return 0;
  }
  int code = 0;
  for (const std::string& word : args.parsed.words) {
    std::vector<std::pair<std::string, std::filesystem::path>> found;  // DOS name, host path
    try {
      if (unusableName(word) || deviceOf(word) != Device::kNone) {
        throw DosError(DosErrc::kFileNotFound);
      }
      const DosPath path = session.files.absolute(word);
      if (hasWildcards(path.name())) {
        for (const DirEntry& e : session.files.list(word)) {
          if (e.directory) continue;
          DosPath file = path.parent();
          file.parts.push_back(e.name);
          found.emplace_back(file.text(), e.host);
        }
        if (found.empty()) throw DosError(DosErrc::kFileNotFound);
      } else {
        found.emplace_back(path.text(), session.files.existingFile(word));
      }
    } catch (const DosError& e) {
      if (e.code() == DosErrc::kInvalidDrive) {
        session.err("Invalid drive specification\r\n");
      } else {
        std::string shown = system::upperAscii(word);
        try {
          shown = session.files.absolute(word).text();
        } catch (const DosError&) {
        }
        session.err(shown + " File not found\r\n");
      }
      code = 1;
      continue;
    }
    for (const auto& [name, host] : found) {
      try {
        if (!appendToSpool(host, session.printSpool)) {
          session.err(kListDeviceError);
          return 1;
        }
      } catch (const DosError&) {
        session.err(name + " Access denied\r\n");
        code = 1;
        continue;
      }
      session.out(name + " is currently being printed\r\n");
    }
  }
  return code;
}

}  // namespace vex::dos::builtins
