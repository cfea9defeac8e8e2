// MOVE: moves files (wildcards, several sources separated by commas) into a folder or onto
// a new name, or renames a folder; each file is reported as "A => B [ok]".
#include <sys/stat.h>

#include <system_error>

#include "dos/builtins/file_commands.h"
#include "dos/builtins/file_copy.h"
#include "dos/builtins/file_listing.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

bool startsWith(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  if (prefix.size() > path.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (upperCase(path[i]) != upperCase(prefix[i])) return false;
  }
  return true;
}

// True when a drive's current folder is the folder or lies inside it.
bool holdsCurrentFolder(const FileSystem& files, const DosPath& folder) {
  const DosPath current = files.absolute(std::string{folder.drive, ':'});
  return startsWith(current.parts, folder.parts);
}

// Whether a rename can take an entry there: one host file system.
bool sameHostDevice(const fs::path& entry, const fs::path& folder) {
  struct stat a {};
  struct stat b {};
  return ::stat(entry.c_str(), &a) == 0 && ::stat(folder.c_str(), &b) == 0 && a.st_dev == b.st_dev;
}

std::string bracket(const DosError& e) { return std::string(" [") + e.what() + "]\r\n"; }

int renameFolder(DosSession& session, const DosPath& from, const fs::path& fromHost,
                 const DosPath& to) {
  const std::string line = from.text() + " => " + to.text();
  try {
    if (from.drive != to.drive || session.files.find(to)) {
      throw DosError(DosErrc::kAccessDenied, "Unable to create destination");
    }
    if (holdsCurrentFolder(session.files, from)) throw DosError(DosErrc::kAccessDenied);
    const fs::path toHost = session.files.hostPathForCreate(to);
    renameWithAttributes(session.files, fromHost, toHost);
  } catch (const DosError& e) {
    session.out(line + bracket(e));
    return 1;
  }
  session.out(line + " [ok]\r\n");
  return 0;
}

}  // namespace

int cmdMove(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {"Y", "-Y"})) return 1;
  const std::vector<std::string>& words = args.parsed.words;
  if (words.size() < 2) {
    session.err("Required parameter missing\r\n");
    return 1;
  }
  FileSystem& files = session.files;
  try {
    for (const std::string& w : words) {
      if (unusableName(w) || deviceOf(w) != Device::kNone) throw DosError(DosErrc::kBadFileName);
    }
    const DosPath target = files.absolute(words.back());
    std::error_code ec;
    const auto targetHost = files.find(target);
    const bool intoFolder = target.isRoot() || (targetHost && fs::is_directory(*targetHost, ec));
    const std::vector<std::string> specs(words.begin(), words.end() - 1);

    // "MOVE OLD NEW" with OLD a folder renames it.
    if (specs.size() == 1 && !hasWildcards(specs[0])) {
      const DosPath from = files.absolute(specs[0]);
      const auto fromHost = files.find(from);
      if (!from.isRoot() && fromHost && fs::is_directory(*fromHost, ec)) {
        if (intoFolder || hasWildcards(target.name())) {
          session.out(from.text() + " => " + target.text() + " [Unable to create destination]\r\n");
          return 1;
        }
        return renameFolder(session, from, *fromHost, target);
      }
    }

    struct Item {
      DosPath from;
      fs::path host;
    };
    std::vector<Item> items;
    for (const std::string& spec : specs) {
      const ResolvedPattern where = resolvePattern(files, spec);
      std::vector<DirEntry> entries;
      try {
        entries = files.list(spec);
      } catch (const DosError& e) {
        if (e.code() != DosErrc::kPathNotFound) throw;
      }
      for (const DirEntry& e : entries) {
        if (e.directory) continue;
        DosPath from = where.folder;
        from.parts.push_back(e.name);
        items.push_back(Item{std::move(from), e.host});
      }
    }
    if (items.empty()) {
      session.err("File not found\r\n");
      return 1;
    }
    if (items.size() > 1 && !intoFolder && !hasWildcards(target.name())) {
      session.err("Cannot move multiple files to a single file\r\n");
      return 1;
    }

    int failures = 0;
    for (const Item& item : items) {
      DosPath to = target;
      if (intoFolder) {
        to.parts.push_back(item.from.name());
      } else if (hasWildcards(target.name())) {
        to.parts.back() = mapWildcardName(target.name(), item.from.name());
      }
      const std::string line = item.from.text() + " => " + to.text();
      try {
        if (hasWildcards(to.name())) throw DosError(DosErrc::kBadFileName);
        const auto existing = files.find(to);
        const bool itself = existing && sameHostFile(*existing, item.host);
        if (itself && existing->filename() == item.host.filename()) {
          session.out(line + " [ok]\r\n");
          continue;
        }
        // hostPathForCreate reuses an existing spelling; a change of case keeps the new one.
        fs::path toHost = files.hostPathForCreate(to);
        if (itself) toHost = toHost.parent_path() / to.name();
        if (sameHostDevice(item.host, toHost.parent_path())) {
          renameWithAttributes(files, item.host, toHost);
        } else {
          moveAcross(files, item.host, toHost);
        }
        session.out(line + " [ok]\r\n");
      } catch (const DosError& e) {
        session.out(line + bracket(e));
        ++failures;
      }
    }
    return failures == 0 ? 0 : 1;
  } catch (const DosError& e) {
    session.err(std::string(e.what()) + "\r\n");
    return 1;
  }
}

}  // namespace vex::dos::builtins
