#include "first_boot.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "dos/fs/host_io.h"
#include "dos/interpreter/interpreter.h"
#include "dos/programs.h"

namespace vex::app {

namespace {

const char* const kLauncherText =
    "@ECHO OFF\r\n"
    "CALL C:\\VEX3\\SETPATH.BAT\r\n"
    "C:\\VEX3\\VEX30.EXE\r\n"
    "IF ERRORLEVEL 1 GOTO END\r\n"
    "IF EXIST C:\\VEX3\\END_DO.BAT C:\\VEX3\\END_DO.BAT\r\n"
    ":END\r\n";

const char* const kSetupDat =
    "0\r\n"
    "0\r\n"
    "60,\"VEX 3.0a\",10,99\r\n"
    "0\r\n"
    "0\r\n"
    "1\r\n"
    "\"Name\",\"N\",\"G\",\"\"\r\n"
    "\"/P\"\r\n"
    "\"\",\"\"\r\n"
    "0\r\n";

void writeFile(dos::FileSystem& files, const std::string& dosName, const std::string& content) {
  dos::NewContent file = files.writeFile(files.absolute(dosName));
  if (const int err = dos::host_io::writeAll(file.fd(), content)) {
    throw dos::DosError(dos::hostError(err));
  }
  file.commit();
}

bool exists(dos::FileSystem& files, const std::string& dosName) {
  return files.status(files.absolute(dosName)).has_value();
}

}  // namespace

std::optional<std::pair<std::uint64_t, std::int64_t>> handoffBatchStamp(dos::FileSystem& files) {
  try {
    const dos::UniqueFd fd = files.openForReading(files.absolute("C:\\VEX3\\END_DO.BAT"));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::nullopt;
    return std::make_pair(
        static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  } catch (const dos::DosError&) {
    return std::nullopt;
  }
}

void installShellFolder(dos::FileSystem& files, const std::string& loginName) {
  const dos::FileSystem::Unrestricted own(files);  // the shell installing itself
  if (!exists(files, "C:\\VEX3")) {
    files.makeDirectory("C:\\VEX3");
    std::string user;
    for (char c : loginName) user += (c == '"' || c == ',') ? '_' : c;
    writeFile(files, "C:\\VEX3\\SETUP.DAT", kSetupDat);
    writeFile(files, "C:\\VEX3\\SETPATH.BAT", "REM NOTHING\r\n");
    writeFile(files, "C:\\VEX3\\PASSWORD.DAT", "\"" + user + "\"\r\n");
  }
  if (!exists(files, "C:\\VEX3\\VEX.BAT")) writeFile(files, "C:\\VEX3\\VEX.BAT", kLauncherText);
  if (!exists(files, "C:\\VEX3\\VEX30.EXE")) {
    writeFile(files, "C:\\VEX3\\VEX30.EXE", dos::ProgramRegistry::fileContent(kShellProgramName));
  }
  if (!exists(files, "C:\\COMMAND.COM")) {
    writeFile(files, "C:\\COMMAND.COM", dos::ProgramRegistry::fileContent(dos::kCommandMarker));
  }
}

}  // namespace vex::app
