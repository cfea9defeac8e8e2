// DELTREE: deletes folders with everything in them, and files, whatever their attributes,
// after asking (unless /Y). A file named on the line goes to the undelete store like DEL's;
// a deleted tree's files do not, since its folders are gone and UNDELETE could not bring
// them back, and they would push the single files out of the bounded store.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/builtins/file_commands.h"
#include "dos/builtins/file_listing.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

constexpr std::uint8_t kGuardBits = attr::kReadOnly | attr::kHidden | attr::kSystem;

// Makes a file deletable as DEL sees it: no read-only, hidden or system bit.
void unguard(FileSystem& files, const std::string& dosPath, const DirEntry& e) {
  if (e.attributes & kGuardBits) {
    files.setAttributes(files.absolute(dosPath),
                        static_cast<std::uint8_t>(e.attributes & attr::kArchive));
  }
}

void removeTree(FileSystem& files, const std::string& folder) {
  bool anyFile = false;
  for (const DirEntry& e : files.list(joinDosPath(folder, "*.*"), true)) {
    if (!e.directory) {
      unguard(files, joinDosPath(folder, e.name), e);
      anyFile = true;
    } else if (e.link) {
      // The link is part of the tree; the folder it points to is not.
      files.removeEntry(files.absolute(joinDosPath(folder, e.name)));
    } else {
      removeTree(files, joinDosPath(folder, e.name));
    }
  }
  if (anyFile) {
    try {
      files.deleteFiles(joinDosPath(folder, "*.*"), /*bypassStore=*/true);
    } catch (const DosError& e) {
      if (e.code() != DosErrc::kFileNotFound) throw;
    }
  }
  files.removeDirectory(folder);
}

struct Match {
  std::string shown;  // as the question shows it
  std::string dosPath;
  bool directory = false;
  DirEntry entry;
};

std::vector<Match> matches(const FileSystem& files, const std::string& spec) {
  std::vector<Match> found;
  const DosPath path = files.absolute(spec);
  if (path.isRoot()) throw DosError(DosErrc::kAccessDenied);
  const std::size_t sep = spec.find_last_of("\\/:");
  const std::string typedFolder = sep == std::string::npos ? "" : spec.substr(0, sep + 1);
  const std::string folder = path.parent().text();
  if (hasWildcards(path.name())) {
    for (const DirEntry& e : files.list(spec, true)) {
      found.push_back(
          Match{typedFolder + upperCase(e.name), joinDosPath(folder, e.name), e.directory, e});
    }
    return found;
  }
  const auto itself = files.status(path);
  if (!itself) return found;
  // The entry itself, not the folder's contents that list() gives for a folder name.
  for (const DirEntry& e : files.list(joinDosPath(folder, "*.*"), true)) {
    if (e.link == itself->link &&
        files.sameFile(files.absolute(joinDosPath(folder, e.name)), path)) {
      found.push_back(Match{spec, path.text(), e.directory, e});
    }
  }
  return found;
}

}  // namespace

int cmdDeltree(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {"Y"})) return 1;
  if (args.parsed.words.empty()) {
    session.err("Required parameter missing\r\n");
    return 1;
  }
  const bool ask = !args.parsed.hasSwitch("Y");
  FileSystem& files = session.files;
  const FileSystem::CommandScope scope(files);
  int result = 0;
  for (const std::string& spec : args.parsed.words) {
    try {
      if (unusableName(spec) || deviceOf(spec) != Device::kNone) {
        throw DosError(DosErrc::kFileNotFound);
      }
      const std::vector<Match> found = matches(files, spec);
      if (found.empty()) throw DosError(DosErrc::kFileNotFound);
      for (const Match& m : found) {
        const std::string question =
            m.directory ? "Delete directory \"" + m.shown + "\" and all its subdirectories? [yn] "
                        : "Delete file \"" + m.shown + "\"? [yn] ";
        if (ask && !askYesNo(session, question)) continue;
        session.out("Deleting " + m.shown + "...\r\n");
        try {
          if (m.directory && m.entry.link) {
            files.removeEntry(files.absolute(m.dosPath));
          } else if (m.directory) {
            removeTree(files, m.dosPath);
          } else {
            unguard(files, m.dosPath, m.entry);
            files.deleteFiles(m.dosPath);
          }
        } catch (const DosError& e) {
          session.err(std::string(e.what()) + "\r\n");
          result = 1;
        }
      }
    } catch (const DosError& e) {
      session.err(std::string(e.code() == DosErrc::kInvalidDrive ? "Invalid drive specification"
                                                                 : e.what()) +
                  "\r\n");
      result = 1;
    }
  }
  return result;
}

}  // namespace vex::dos::builtins
