// The DOS test machine with the file commands registered, and helpers to run a line, set a
// host file's time and read attributes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "dos/builtins/file_commands.h"
#include "dos/dos_fixture.h"
#include "support/host_dos_path.h"

namespace vex::dos::testing {

class FileCommandFixture : public DosFixture {
 protected:
  FileCommandFixture() { builtins::registerFileCommands(session.commands); }

  // Runs one line on a cleared screen and returns what the screen shows.
  std::string run(const std::string& line) {
    screen.clear();
    interpreter.runLine(line);
    return screenText();
  }

  fs::path host(const std::string& relative) const { return scratch() / "C" / relative; }

  // Sets a host entry's modification time to a local date and time.
  static void setTime(const fs::path& path, int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }

  std::uint8_t attributesOf(const std::string& relative) {
    return files.attributes(vex::testing::dosPathOf(files, host(relative)));
  }

  bool hostWritable(const std::string& relative) const {
    struct stat st {};
    return ::stat(host(relative).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
  }

  // The host names in a folder of drive C:, sorted, hidden stores included.
  std::vector<std::string> hostNames(const std::string& relative = "") const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(scratch() / "C" / relative)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace vex::dos::testing
