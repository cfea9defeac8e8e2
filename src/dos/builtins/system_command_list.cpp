// The rows of the system commands. Like DOS's external commands, each sets the errorlevel.
#include "dos/builtins/system_commands.h"
#include "dos/builtins/system_support.h"

namespace vex::dos::builtins {

namespace {

using namespace flags;

// Formatting C: is refused from level 1 on, any other drive from level 2.
FileOps formatOps(const DosSession&, const CommandArgs& args) {
  if (args.parsed.words.empty()) return ops::kNone;
  const std::optional<char> drive = system::driveOf(args.parsed.words[0]);
  if (!drive) return ops::kNone;
  return *drive == 'C' ? ops::kFormatDriveC : ops::kFormatDrive;
}

// A listing restores nothing.
// /F mends the disk: a write.
FileOps chkdskOps(const DosSession&, const CommandArgs& args) {
  return args.parsed.hasSwitch("F") ? ops::kWrite : ops::kNone;
}

FileOps undeleteOps(const DosSession&, const CommandArgs& args) {
  return args.parsed.hasSwitch("LIST") ? ops::kNone : ops::kCreate;
}

constexpr std::string_view kCommandHelp =
    "Starts a new copy of the command interpreter.\r\n\r\n"
    "COMMAND [/E:nnnnn] [/C string | /K string]\r\n\r\n"
    "  /E:nnnnn   Sets the environment size (taken, not needed here).\r\n"
    "  /C string  Runs the command line and returns.\r\n"
    "  /K string  Runs the command line and goes on at the new prompt.\r\n\r\n"
    "EXIT leaves the new copy.\r\n";
constexpr std::string_view kDiskcopyHelp =
    "Copies the contents of one floppy disk to another.\r\n\r\n"
    "DISKCOPY [drive1: [drive2:]] [/1] [/V] [/M]\r\n\r\n"
    "  /V   Verifies that the information is copied correctly.\r\n\r\n"
    "A drive that is a folder on this computer cannot be copied as a disk.\r\n";
constexpr std::string_view kFcHelp =
    "Compares two files or sets of files and shows the differences.\r\n\r\n"
    "FC [/A] [/C] [/L] [/LBn] [/N] [/T] [/W] [/nnnn] file1 file2\r\n"
    "FC /B file1 file2\r\n\r\n"
    "  /A     Shows only the first and last lines of each set of differences.\r\n"
    "  /B     Compares byte by byte.\r\n"
    "  /C     Ignores the case of letters.\r\n"
    "  /L     Compares as text.\r\n"
    "  /LBn   Looks at most n lines ahead to match the files again (100).\r\n"
    "  /N     Shows the line numbers.\r\n"
    "  /T     Does not expand tabs to spaces.\r\n"
    "  /W     Compresses blanks and tabs for the comparison.\r\n"
    "  /nnnn  Lines that must match after a difference (2).\r\n";
constexpr std::string_view kFdiskHelp =
    "Shows the drives and their sizes.\r\n\r\n"
    "FDISK /STATUS\r\n\r\n"
    "The drives are folders on this computer; they have no partitions to change.\r\n";
constexpr std::string_view kFormatHelp =
    "Formats a disk.\r\n\r\n"
    "FORMAT drive: [/V[:label]] [/Q] [/U] [/F:size] [/B | /S] [/C]\r\n\r\n"
    "A drive that is a folder on this computer cannot be formatted.\r\n";
constexpr std::string_view kLabelHelp =
    "Creates, changes or deletes the volume label of a disk.\r\n\r\n"
    "LABEL [drive:][label]\r\n";
constexpr std::string_view kMemHelp =
    "Shows the amount of used and free memory.\r\n\r\n"
    "MEM [/CLASSIFY | /DEBUG | /MODULE:name] [/PAGE]\r\n\r\n"
    "  /C   Lists the programs in memory and the memory they use.\r\n"
    "  /D   Shows the blocks of memory in detail.\r\n"
    "  /M   Shows how a program module uses memory.\r\n"
    "  /P   Pauses after each screenful.\r\n";
constexpr std::string_view kPrintHelp =
    "Prints text files on the printer (PRN), which writes to the print spool file.\r\n\r\n"
    "PRINT [/D:device] [[drive:][path]filename[...]]\r\n\r\n"
    "PRINT alone shows the queue.\r\n";
constexpr std::string_view kSortHelp =
    "Sorts lines of text and writes them to the screen, a file or another device.\r\n\r\n"
    "SORT [/R] [/+n] [[drive:][path]filename]\r\n"
    "  command | SORT [/R] [/+n]\r\n\r\n"
    "  /R   Reverses the order.\r\n"
    "  /+n  Sorts by the characters from column n on.\r\n";
constexpr std::string_view kChkdskHelp =
    "Checks a disk and displays a status report.\r\n\r\n"
    "CHKDSK [drive:] [/F]\r\n\r\n"
    "  /F  Fixes errors on the disk.\r\n";
constexpr std::string_view kMountHelp =
    "Mounts a disk image file as a drive, or unmounts it.\r\n\r\n"
    "MOUNT [drive: [drive2:][path]filename]\r\n"
    "MOUNT drive: /U\r\n\r\n"
    "  filename  A FAT12 or FAT16 image file on a drive already mounted.\r\n"
    "  /U        Unmounts the image drive.\r\n\r\n"
    "MOUNT without parameters lists the drives.\r\n";
constexpr std::string_view kSysHelp =
    "Copies the system files to a disk.\r\n\r\n"
    "SYS [drive1:][path] drive2:\r\n\r\n"
    "A drive that is a folder on this computer has no system files to transfer.\r\n";
constexpr std::string_view kUndeleteHelp =
    "Restores files that were deleted.\r\n\r\n"
    "UNDELETE [[drive:][path]filename] [/LIST | /ALL] [/DS]\r\n\r\n"
    "  /LIST  Lists the deleted files that can be restored.\r\n"
    "  /ALL   Restores them all without asking.\r\n"
    "  /DS    Uses the delete store (the only method here).\r\n";

constexpr CommandRow kSystemRows[] = {
    {"COMMAND", cmdCommand, kSetsErrorlevel | kRawHelp, kCommandHelp, ops::kNone, nullptr,
     nullptr, commandRunsLines},
    {"DISKCOPY", cmdDiskcopy, kSetsErrorlevel | kExternal, kDiskcopyHelp,
     ops::kFormatDrive | ops::kDeleteFile | ops::kCreate | ops::kWrite},
    {"FC", cmdFc, kSetsErrorlevel | kExternal, kFcHelp, ops::kNone},
    {"FDISK", cmdFdisk, kSetsErrorlevel | kExternal, kFdiskHelp, ops::kNone},
    {"FORMAT", cmdFormat, kSetsErrorlevel | kExternal, kFormatHelp,
     ops::kFormatDriveC | ops::kFormatDrive, formatOps},
    {"LABEL", cmdLabel, kSetsErrorlevel | kExternal, kLabelHelp, ops::kSetLabel},
    {"CHKDSK", cmdChkdsk, kSetsErrorlevel | kExternal, kChkdskHelp, ops::kWrite, chkdskOps},
    {"MOUNT", cmdMount, kSetsErrorlevel, kMountHelp, ops::kNone},
    {"MEM", cmdMem, kSetsErrorlevel | kExternal, kMemHelp, ops::kNone},
    {"PRINT", cmdPrint, kSetsErrorlevel | kExternal, kPrintHelp, ops::kNone},
    {"SORT", cmdSort, kSetsErrorlevel | kExternal, kSortHelp, ops::kNone},
    {"SYS", cmdSys, kSetsErrorlevel | kExternal, kSysHelp, ops::kCreate | ops::kWrite},
    {"UNDELETE", cmdUndelete, kSetsErrorlevel | kExternal, kUndeleteHelp, ops::kCreate,
     undeleteOps},
};

}  // namespace

void registerSystemCommands(CommandTable& table) {
  for (const CommandRow& row : kSystemRows) table.add(row);
}

}  // namespace vex::dos::builtins
