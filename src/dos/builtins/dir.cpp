// DIR: lists a folder's entries in the DOS layout (name and extension columns, size, date,
// time), wide (/W) or bare (/B), filtered by attributes (/A), sorted (/O), through folders
// below (/S), a page at a time (/P), with the compression ratio of each file (/C).
// A host name that does not fit the 8.3 columns is shown whole in their place, the size
// column moving right only as far as the name needs.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>

#include "dos/builtins/file_command_args.h"
#include "dos/builtins/file_commands.h"
#include "dos/builtins/file_listing.h"
#include "dos/fs/volume_label.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

constexpr int kLinesPerPage = 23;
constexpr std::size_t kWideCell = 15;
constexpr std::size_t kWideCells = 5;

std::uint8_t attributeOf(char letter) {
  switch (letter) {
    case 'D':
      return attr::kDirectory;
    case 'H':
      return attr::kHidden;
    case 'S':
      return attr::kSystem;
    case 'A':
      return attr::kArchive;
    case 'R':
      return attr::kReadOnly;
    default:
      return 0;
  }
}

bool isSortKey(char c) { return c == 'N' || c == 'E' || c == 'D' || c == 'S' || c == 'G'; }

// Writes lines, stopping after each screenful when /P asks and the output is the screen.
class Pager {
 public:
  Pager(DosSession& session, bool pause)
      : session_(session), pause_(pause && session.outputIsConsole()) {}
  void line(std::string_view text) {
    session_.checkBreak();
    buffer_.assign(text);
    buffer_ += "\r\n";
    session_.out(buffer_);
    if (!pause_ || ++lines_ < kLinesPerPage) return;
    lines_ = 0;
    session_.out("Press any key to continue . . .");
    const std::string key = session_.waitKey();
    if (key.size() == 1 && key[0] == machine::keys::kCtrlC) {
      session_.out("^C\r\n");
      throw CtrlBreak();
    }
    session_.out("\r\n");
    if (!folder_.empty()) line("(continuing " + folder_ + ")");
  }
  void setFolder(std::string folder) { folder_ = std::move(folder); }

 private:
  DosSession& session_;
  bool pause_;
  int lines_ = 0;
  std::string folder_;
  std::string buffer_;  // kept between lines so that a long listing does not allocate each
};

struct Totals {
  std::uintmax_t files = 0;
  std::uintmax_t bytes = 0;
  std::uintmax_t rounded = 0;    // sizes in whole host blocks, for /C
  std::uintmax_t allocated = 0;  // blocks the host gave them
  void add(const Totals& o) {
    files += o.files;
    bytes += o.bytes;
    rounded += o.rounded;
    allocated += o.allocated;
  }
};

std::string ratioText(std::uintmax_t rounded, std::uintmax_t allocated) {
  // Honest for host folders: the bytes the file would fill in whole blocks against the
  // blocks it really holds; 1.0 unless the host compresses or the file has holes.
  double ratio =
      allocated == 0 ? 1.0 : static_cast<double>(rounded) / static_cast<double>(allocated);
  if (rounded == 0) ratio = 1.0;
  ratio = std::min(ratio, 99.9);
  char text[32];
  std::snprintf(text, sizeof text, "%4.1f to 1.0", ratio);
  return text;
}

// The size field after the 12 name columns: 14 wide, right-aligned; "<DIR>" at its start.
std::string entryLine(const std::string& shownName, const DirEntry& e, const std::string& ratio,
                      DosDateTime& stamps) {
  const NameParts parts = splitName(shownName);
  std::string line;
  line.reserve(48 + shownName.size() + ratio.size());
  if (parts.fits83 && shownName != "." && shownName != "..") {
    line += parts.base;
    line.append(8 - parts.base.size(), ' ');
    line += ' ';
    line += parts.ext;
    line.append(3 - parts.ext.size(), ' ');
  } else {
    line += padRight(shownName, 12);
  }
  std::string field = e.directory ? std::string(" <DIR>        ") : padLeft(withCommas(e.size), 14);
  if (line.size() > 12) {
    const std::size_t leading = field.find_first_not_of(' ');
    const std::size_t room = leading == std::string::npos || leading == 0 ? 0 : leading - 1;
    field.erase(0, std::min(room, line.size() - 12));
  }
  line += field;
  line += ' ';
  line += stamps.text(e.modified);
  if (!ratio.empty()) {
    line += "  ";
    line += ratio;
  }
  return line;
}

std::string totalsLine(const Totals& t) {
  return padLeft(std::to_string(t.files), 9) + " file(s)" + padLeft(withCommas(t.bytes), 15) +
         " bytes";
}

class DirRun {
 public:
  DirRun(DosSession& session, const DirOptions& options)
      : session_(session), options_(options), pager_(session, options.pause) {}

  int run(const ResolvedPattern& where, std::string match) {
    const char drive = where.folder.drive;
    if (!options_.bare) {
      pager_.line("");
      const auto label = volumeLabel(session_.files, drive);
      pager_.line(label ? std::string(" Volume in drive ") + drive + " is " + *label
                        : std::string(" Volume in drive ") + drive + " has no label");
      pager_.line(" Volume Serial Number is " + volumeSerialText(session_.files, drive));
      if (options_.subfolders) pager_.line("");
    }
    Totals all;
    folder(where.folder, match, all);
    if (matched_ == 0) {
      if (!options_.bare && !options_.subfolders) {
        pager_.line(" Directory of " + where.folder.text());
        pager_.line("");
      }
      session_.err("File not found\r\n");
      return 1;
    }
    if (options_.bare) return 0;
    if (options_.subfolders) {
      pager_.line("Total files listed:");
      pager_.line(totalsLine(all));
    }
    pager_.line(padLeft(withCommas(freeBytes(drive)), 32) + " bytes free");
    if (options_.compression && !options_.wide) {
      pager_.line("        " + ratioText(all.rounded, all.allocated) +
                  " average compression ratio");
    }
    return 0;
  }

 private:
  bool wanted(const DirEntry& e) const {
    if (!options_.attributesGiven) return (e.attributes & (attr::kHidden | attr::kSystem)) == 0;
    return (e.attributes & options_.required) == options_.required &&
           (e.attributes & options_.excluded) == 0;
  }

  std::string shown(const std::string& name) const {
    return options_.lower ? lowerCase(name) : upperCase(name);
  }

  void sort(std::vector<DirEntry>& entries) const {
    if (options_.order.empty()) return;
    auto compare = [this](const DirEntry& a, const DirEntry& b) {
      for (const DirSortKey& k : options_.order) {
        int c = 0;
        switch (k.key) {
          case 'G':
            c = a.directory == b.directory ? 0 : (a.directory ? -1 : 1);
            break;
          case 'S':
            c = a.size == b.size ? 0 : (a.size < b.size ? -1 : 1);
            break;
          case 'D':
            c = a.modified == b.modified ? 0 : (a.modified < b.modified ? -1 : 1);
            break;
          case 'E':
          case 'N': {
            const NameParts pa = splitName(upperCase(a.name));
            const NameParts pb = splitName(upperCase(b.name));
            c = k.key == 'N' ? pa.base.compare(pb.base) : pa.ext.compare(pb.ext);
            if (c == 0) c = k.key == 'N' ? pa.ext.compare(pb.ext) : 0;
            c = c < 0 ? -1 : (c > 0 ? 1 : 0);
            break;
          }
          default:
            break;
        }
        if (k.descending) c = -c;
        if (c != 0) return c < 0;
      }
      return false;
    };
    std::stable_sort(entries.begin(), entries.end(), compare);
  }

  // The "." and ".." entries of a folder below the root.
  void addDots(const DosPath& where, const std::string& match, std::vector<DirEntry>& out) const {
    if (where.isRoot()) return;
    const DosPath levels[] = {where, where.parent()};
    const char* names[] = {".", ".."};
    for (int i = 0; i < 2; ++i) {
      if (!wildcardMatch(match, names[i])) continue;
      const auto found = session_.files.status(levels[i]);
      if (!found) continue;
      DirEntry e;
      e.name = names[i];
      e.directory = true;
      e.modified = found->modified;
      e.attributes = attr::kDirectory;
      if (wanted(e)) out.push_back(std::move(e));
    }
  }

  void folder(const DosPath& where, const std::string& match, Totals& all) {
    session_.checkBreak();
    const std::string text = where.text();
    std::vector<DirEntry> listed;
    try {
      listed = session_.files.list(joinDosPath(text, "*.*"), true);
    } catch (const DosError&) {
      return;  // a folder that is gone or unreadable lists nothing
    }
    std::vector<DirEntry> entries;
    std::vector<DirEntry> subfolders;
    for (DirEntry& e : listed) {
      if (options_.subfolders && e.directory && !e.link) subfolders.push_back(e);
      if (wildcardMatch(match, e.name) && wanted(e)) entries.push_back(std::move(e));
    }
    sort(entries);
    std::vector<DirEntry> dots;
    if (!options_.bare) addDots(where, match, dots);
    if (!entries.empty() || !dots.empty()) list(where, dots, entries, all);
    for (const DirEntry& sub : subfolders) {
      DosPath next = where;
      next.parts.push_back(sub.name);
      folder(next, match, all);
    }
  }

  void list(const DosPath& where, const std::vector<DirEntry>& dots,
            const std::vector<DirEntry>& entries, Totals& all) {
    const std::string text = where.text();
    matched_ += dots.size() + entries.size();
    if (options_.bare) {
      for (const DirEntry& e : entries) {
        pager_.line(options_.subfolders ? joinDosPath(text, shown(e.name)) : shown(e.name));
      }
      return;
    }
    pager_.setFolder(text);
    pager_.line(" Directory of " + text);
    pager_.line("");
    Totals here;
    std::string row;
    std::size_t cellsUsed = 0;
    auto cell = [&](const std::string& item) {
      const std::size_t span = (item.size() + kWideCell) / kWideCell;
      if (cellsUsed > 0 && cellsUsed + span > kWideCells) {
        pager_.line(row.substr(0, row.find_last_not_of(' ') + 1));
        row.clear();
        cellsUsed = 0;
      }
      row += padRight(item, span * kWideCell);
      cellsUsed += span;
    };
    auto show = [&](const DirEntry& e) {
      ++here.files;
      here.bytes += e.size;
      std::string ratio;
      if (options_.compression && !e.directory) {
        const std::uintmax_t block = e.blockSize;
        const std::uintmax_t rounded = (e.size + block - 1) / block * block;
        const std::uintmax_t allocated = e.allocated;
        here.rounded += rounded;
        here.allocated += allocated;
        ratio = ratioText(rounded, allocated);
      }
      const std::string name = shown(e.name);
      if (options_.wide) {
        cell(e.directory ? "[" + name + "]" : name);
      } else {
        pager_.line(entryLine(name, e, ratio, stamps_));
      }
    };
    for (const DirEntry& e : dots) show(e);
    for (const DirEntry& e : entries) show(e);
    if (!row.empty()) pager_.line(row.substr(0, row.find_last_not_of(' ') + 1));
    pager_.line(totalsLine(here));
    if (options_.subfolders) pager_.line("");
    all.add(here);
  }

  std::uintmax_t freeBytes(char drive) const { return session_.files.freeBytes(drive); }

  DosSession& session_;
  const DirOptions& options_;
  Pager pager_;
  DosDateTime stamps_;
  std::size_t matched_ = 0;
};

}  // namespace

DirOptions parseDir(const Arguments& args) {
  DirOptions o;
  for (const std::string& s : args.switches) {
    const std::string u = upperCase(s);
    const bool off = !u.empty() && u[0] == '-';
    const std::string name = off ? u.substr(1) : u;
    if (name == "P") {
      o.pause = !off;
    } else if (name == "W") {
      o.wide = !off;
    } else if (name == "B") {
      o.bare = !off;
    } else if (name == "C" || name == "CH") {
      o.compression = !off;
    } else if (name == "L") {
      o.lower = !off;
    } else if (name == "S") {
      o.subfolders = !off;
    } else if (!name.empty() && name[0] == 'A') {
      o.attributesGiven = !off;
      o.required = o.excluded = 0;
      std::string rest = name.substr(1);
      if (!rest.empty() && rest[0] == ':') rest.erase(0, 1);
      bool negate = false;
      for (char c : off ? std::string() : rest) {
        if (c == '-' && !negate) {
          negate = true;
          continue;
        }
        const std::uint8_t bit = attributeOf(c);
        if (bit == 0) {
          o.error = "Invalid switch - /" + s;
          return o;
        }
        (negate ? o.excluded : o.required) |= bit;
        negate = false;
      }
      if (negate) o.error = "Invalid switch - /" + s;
    } else if (!name.empty() && name[0] == 'O') {
      o.order.clear();
      if (off) continue;
      std::string rest = name.substr(1);
      if (!rest.empty() && rest[0] == ':') rest.erase(0, 1);
      if (rest.empty()) rest = "GN";  // /O alone: folders first, then by name
      bool descending = false;
      for (char c : rest) {
        if (c == '-' && !descending) {
          descending = true;
          continue;
        }
        if (!isSortKey(c)) {
          o.error = "Invalid switch - /" + s;
          return o;
        }
        o.order.push_back(DirSortKey{c, descending});
        descending = false;
      }
      if (descending) o.error = "Invalid switch - /" + s;
    } else {
      o.error = "Invalid switch - /" + s;
    }
    if (!o.error.empty()) return o;
  }
  if (args.words.size() > 1) {
    o.error = "Too many parameters - " + args.words[1];
    return o;
  }
  if (!args.words.empty()) o.path = args.words[0];
  return o;
}

int cmdDir(DosSession& session, const CommandArgs& args) {
  const DirOptions options = parseDir(args.parsed);
  if (!options.error.empty()) {
    session.err(options.error + "\r\n");
    return 1;
  }
  const std::string spec = options.path.value_or("");
  try {
    if (unusableName(spec) && !spec.empty()) throw DosError(DosErrc::kFileNotFound);
    ResolvedPattern where = resolvePattern(session.files, spec);
    // As in DOS: "DIR NAME" is "NAME.*" and "DIR .TXT" is "*.TXT".
    if (!where.namesFolder) {
      if (where.match.front() == '.') where.match.insert(0, "*");
      if (where.match.find('.') == std::string::npos) where.match += ".*";
    }
    DirRun run(session, options);
    return run.run(where, where.match);
  } catch (const DosError& e) {
    switch (e.code()) {
      case DosErrc::kInvalidDrive:
        session.err("Invalid drive specification\r\n");
        break;
      case DosErrc::kFileNotFound:
      case DosErrc::kPathNotFound:
        session.err("File not found\r\n");
        break;
      default:  // a full disk under a redirected listing, ...
        session.err(std::string(e.what()) + "\r\n");
        break;
    }
    return 1;
  }
}

}  // namespace vex::dos::builtins
