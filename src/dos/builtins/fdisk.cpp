// FDISK: the drives here are folders on the host, so there are no partitions to change;
// FDISK /STATUS lists the mounted drives with the size and free space of the host file
// system that holds each folder.
#include <sys/statvfs.h>

#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

using system::padLeft;
using system::withCommas;

std::string statusRow(char drive, const std::filesystem::path& host) {
  const std::string name = "  " + std::string(1, drive) + ": ";
  struct statvfs st {};
  if (::statvfs(host.c_str(), &st) != 0 || st.f_blocks == 0) {
    return name + padLeft("unknown", 10) + "\r\n";
  }
  constexpr std::uint64_t kMbyte = 1048576;
  const std::uint64_t unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  const std::uint64_t total = static_cast<std::uint64_t>(st.f_blocks) * unit;
  const std::uint64_t free = static_cast<std::uint64_t>(st.f_bavail) * unit;
  const std::uint64_t used = total > free ? total - free : 0;
  const std::uint64_t usage = (used * 100 + total / 2) / total;
  return name + padLeft(withCommas(total / kMbyte), 10) + padLeft(withCommas(free / kMbyte), 11) +
         padLeft(std::to_string(usage) + "%", 8) + "\r\n";
}

}  // namespace

int cmdFdisk(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {"STATUS"})) return 1;
  if (!checkWordCount(session, args, 0)) return 1;
  if (!args.parsed.hasSwitch("STATUS")) {
    session.out(
        "FDISK: the drives here are folders on this computer and have no partitions;\r\n"
        "only FDISK /STATUS is available.\r\n");
    return 1;
  }
  std::string text = "\r\n                       Fixed Disk Drive Status\r\n\r\n";
  text += "  Drv" + padLeft("Mbytes", 10) + padLeft("Free", 11) + padLeft("Usage", 8) + "\r\n";
  for (char drive : session.files.drives()) {
    text += statusRow(drive, session.files.hostRoot(drive));
  }
  text += "\r\n  (1 MByte = 1048576 bytes)\r\n";
  session.out(text);
  return 0;
}

}  // namespace vex::dos::builtins
