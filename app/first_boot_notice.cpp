#include "first_boot_notice.h"

#include <vector>

namespace vex::app {

std::optional<std::string> firstBootAmongFiles(const dos::FileSystem& files) {
  try {
    if (files.status(files.absolute("C:\\VEX3")).has_value()) return std::nullopt;
    const std::vector<dos::DirEntry> held = files.list("C:\\*.*", /*includeHidden=*/true);
    bool any = false;
    for (const dos::DirEntry& e : held) any = any || (e.name != "." && e.name != "..");
    if (!any) return std::nullopt;
    const bool haveCommand = files.status(files.absolute("C:\\COMMAND.COM")).has_value();
    return "first use of " + files.hostRoot('C').string() + " as drive C: adding " +
           (haveCommand ? "" : "COMMAND.COM and ") +
           "the folder VEX3 (launcher, shell program, settings) beside the files there";
  } catch (const dos::DosError&) {
    return std::nullopt;
  } catch (const std::filesystem::filesystem_error&) {
    return std::nullopt;
  }
}

}  // namespace vex::app
