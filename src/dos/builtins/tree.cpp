// TREE: the folders under a path as a tree drawn with code page 437 box lines (or ASCII with
// /A), each folder's files too with /F.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dos/builtins/extra_commands.h"
#include "dos/builtins/file_listing.h"
#include "dos/fs/volume_label.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

struct Lines {
  std::string_view branch;  // before a folder that has more after it
  std::string_view last;    // before the last folder
  std::string_view down;    // a column that goes on below
};
constexpr Lines kBoxLines = {"\xc3\xc4\xc4\xc4", "\xc0\xc4\xc4\xc4", "\xb3   "};
constexpr Lines kAsciiLines = {"+---", "\\---", "|   "};

class TreeRun {
 public:
  TreeRun(DosSession& session, bool files, const Lines& lines)
      : session_(session), files_(files), lines_(lines) {}

  // Lists the folder's entries in name order: folders, and files when asked for.
  void entries(const std::string& folder, std::vector<std::string>& folders,
               std::vector<std::string>& files) const {
    session_.checkBreak();
    for (const DirEntry& e : session_.files.list(joinDosPath(folder, "*.*"), false)) {
      if (e.name == "." || e.name == "..") continue;
      (e.directory ? folders : files).push_back(e.name);
    }
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
  }

  // The folder's files and then its folders, each line after prefix. Returns whether any
  // folder was found below.
  bool walk(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    try {
      entries(folder, folders, files);
    } catch (const DosError&) {
      return false;  // a folder that cannot be read shows as empty
    }
    if (!files_) files.clear();
    if (!files.empty()) {
      const std::string column = prefix + std::string(folders.empty() ? "    " : lines_.down);
      for (const std::string& name : files) line(column + name);
      line(trimmedRight(column));
    }
    for (std::size_t k = 0; k < folders.size(); ++k) {
      const bool lastOne = k + 1 == folders.size();
      line(prefix + std::string(lastOne ? lines_.last : lines_.branch) + folders[k]);
      walk(joinDosPath(folder, folders[k]),
           prefix + std::string(lastOne ? std::string_view("    ") : lines_.down));
    }
    return !folders.empty();
  }

 private:
  static std::string trimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  void line(const std::string& text) {
    session_.out(text);
    session_.out("\r\n");
  }
  DosSession& session_;
  bool files_;
  const Lines& lines_;
};

}  // namespace

int cmdTree(DosSession& session, const CommandArgs& args) {
  if (!checkSwitches(session, args, {"F", "A"})) return 1;
  if (!checkWordCount(session, args, 1)) return 1;
  const bool showFiles = args.parsed.hasSwitch("F");
  const bool ascii = args.parsed.hasSwitch("A");
  const std::string typed = args.parsed.words.empty() ? std::string() : args.parsed.words[0];

  DosPath where;
  try {
    if (unusableName(typed) && !typed.empty()) throw DosError(DosErrc::kPathNotFound);
    where = session.files.absolute(typed.empty() ? "." : typed);
    if (!where.isRoot() && !session.files.isFolder(where.text())) {
      throw DosError(DosErrc::kPathNotFound);
    }
  } catch (const DosError& e) {
    session.err(e.code() == DosErrc::kInvalidDrive ? "Invalid drive specification\r\n"
                                                   : "Invalid path - " + upperCase(typed) + "\r\n");
    return 1;
  }

  try {
    const auto label = volumeLabel(session.files, where.drive);
    session.out(label ? "Directory PATH listing for Volume " + *label + "\r\n"
                      : std::string("Directory PATH listing\r\n"));
    session.out("Volume Serial Number is " + volumeSerialText(session.files, where.drive) + "\r\n");
  } catch (const DosError&) {
    session.err("Invalid drive specification\r\n");
    return 1;
  }
  // The current folder shows as "C:.", a typed path as DOS spells it.
  session.out((typed.empty() ? std::string(1, where.drive) + ":." : where.text()) + "\r\n");
  TreeRun run(session, showFiles, ascii ? kAsciiLines : kBoxLines);
  if (!run.walk(where.text(), "")) session.out("No subdirectories exist\r\n\r\n");
  return 0;
}

}  // namespace vex::dos::builtins
