// DEL / ERASE: deletes files into the drive's undelete store; asks first when a whole
// folder would go, and per file with /P.
#include "dos/builtins/file_commands.h"
#include "dos/builtins/file_listing.h"
#include "dos/fs/every_file_pattern.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

void report(DosSession& session, const DosError& e) {
  session.err(
      std::string(e.code() == DosErrc::kInvalidDrive ? "Invalid drive specification" : e.what()) +
      "\r\n");
}

// A full disk deletes without the undelete copy; the user is told once.
void reportUnkept(DosSession& session) {
  if (const int unkept = session.files.takeUnkeptCount(); unkept > 0) {
    session.err("Insufficient disk space for UNDELETE: " + std::to_string(unkept) +
                " file(s) deleted without a copy\r\n");
  }
}

}  // namespace

int cmdDel(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {"P"})) return 1;
  if (args.parsed.words.empty()) {
    session.err("Required parameter missing\r\n");
    return 1;
  }
  if (!checkWordCount(session, args, 1)) return 1;
  const std::string& spec = args.parsed.words[0];
  const bool perFile = args.parsed.hasSwitch("P");
  FileSystem& files = session.files;
  const FileSystem::CommandScope scope(files);
  try {
    if (unusableName(spec) || deviceOf(spec) != Device::kNone) {
      throw DosError(DosErrc::kFileNotFound);
    }
    const ResolvedPattern where = resolvePattern(files, spec);
    const std::string pattern = joinDosPath(where.folder.text(), where.match);
    if (!perFile) {
      const auto isFolder = [&files](std::string_view name) { return files.isFolder(name); };
      if (meansEveryFile(spec, isFolder)) {
        if (!askYesNo(session, "All files in directory will be deleted!\r\nAre you sure (Y/N)?")) {
          return 0;
        }
      }
      files.deleteFiles(pattern);
      reportUnkept(session);
      return 0;
    }
    int deleted = 0;
    bool any = false;
    for (const DirEntry& e : files.list(pattern)) {
      if (e.directory) continue;
      any = true;
      const std::string path = joinDosPath(where.folder.text(), upperCase(e.name));
      if (!askYesNo(session, path + ",    Delete (Y/N)?")) continue;
      try {
        files.deleteFiles(joinDosPath(where.folder.text(), e.name));
        ++deleted;
      } catch (const DosError& err) {
        report(session, err);
      }
    }
    reportUnkept(session);
    if (!any) throw DosError(DosErrc::kFileNotFound);
    return 0;
  } catch (const DosError& e) {
    reportUnkept(session);
    report(session, e);
    return 1;
  }
}

}  // namespace vex::dos::builtins
