// Drives on host folders: DOS path folding, case-insensitive lookup confined to the drive,
// directory operations, listings, attributes and deletion into the undelete store.
#include "dos/fs/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace vex::dos {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

bool lessIgnoreCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(upper(a[i]));
    const auto cb = static_cast<unsigned char>(upper(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // names differing only by case: a fixed order
}

// The store's own files: never listed, matched or made through DOS names.
bool internalName(std::string_view name) {
  return equalsIgnoreCase(name, UndeleteStore::kFolderName) ||
         equalsIgnoreCase(name, AttributeStore::kSidecarName) ||
         equalsIgnoreCase(name, AttributeStore::kSidecarTempName);
}

// Host names that a DOS name could not spell are left out of lookups and listings.
bool visibleName(std::string_view name) {
  return validDosName(name) && name != "." && name != ".." && !internalName(name);
}

bool within(const fs::path& root, const fs::path& path) {
  auto p = path.begin();
  for (const auto& part : root) {
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

std::string folderText(const std::vector<std::string>& parts) {
  std::string text = "\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += '\\';
    text += parts[i];
  }
  return text;
}

std::vector<std::string> splitFolder(std::string_view folder) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= folder.size()) {
    const auto end = folder.find('\\', start);
    const auto piece = folder.substr(start, end == std::string_view::npos ? end : end - start);
    if (!piece.empty()) parts.emplace_back(piece);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// The names in a host folder, read without building a path for each.
class FolderNames {
 public:
  explicit FolderNames(const fs::path& folder) : dir_(::opendir(folder.c_str())) {
    if (!dir_) error_ = errno;
  }
  ~FolderNames() {
    if (dir_) ::closedir(dir_);
  }
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  // The next name, . and .. skipped; nullptr at the end or on a failure (error() says).
  const char* next() {
    if (!dir_) return nullptr;
    for (;;) {
      errno = 0;
      const dirent* d = ::readdir(dir_);
      if (!d) {
        error_ = errno;
        return nullptr;
      }
      if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) return d->d_name;
    }
  }
  int error() const { return error_; }
  int fd() const { return ::dirfd(dir_); }

 private:
  DIR* dir_;
  int error_ = 0;
};

// The host name in folder that a DOS name part means: the exact spelling if present,
// else the first in sorted order of those equal ignoring case.
std::optional<std::string> matchName(const fs::path& folder, std::string_view part) {
  std::optional<std::string> best;
  FolderNames names(folder);
  while (const char* entry = names.next()) {
    const std::string_view name(entry);
    if (!equalsIgnoreCase(name, part) || !visibleName(name)) continue;
    if (name == part) return std::string(name);
    if (!best || name < *best) best = std::string(name);
  }
  return best;
}

// DOS attributes from an entry's status (links followed) and the bits stored for it.
std::uint8_t attributeBits(const struct stat& st, std::optional<std::uint8_t> stored) {
  const bool directory = S_ISDIR(st.st_mode);
  std::uint8_t bits = directory ? attr::kDirectory : 0;
  if (!directory && (st.st_mode & S_IWUSR) == 0) bits |= attr::kReadOnly;
  if (stored) {
    bits |= *stored;
  } else if (!directory) {
    bits |= attr::kArchive;  // DOS sets archive on every write
  }
  return bits;
}

enum class Kind { kFile, kDirectory, kOutside, kBroken };

Kind kindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return Kind::kDirectory;
  if (S_ISREG(mode)) return Kind::kFile;
  return Kind::kBroken;  // devices, pipes and sockets are nothing DOS can open
}

// A link that cannot be resolved: outside when its chain of targets leaves the drive
// (creating through it would write there), else broken.
Kind danglingKind(const fs::path& root, fs::path link) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(link.c_str(), &st) != 0) return within(root, link) ? Kind::kBroken : Kind::kOutside;
    if (!within(root, link)) return Kind::kOutside;
    if (!S_ISLNK(st.st_mode)) return Kind::kBroken;
    std::error_code ec;
    const fs::path target = fs::read_symlink(link, ec);
    if (ec) return Kind::kBroken;
    const fs::path next = target.is_absolute() ? target : link.parent_path() / target;
    const fs::path last = next.filename();
    if (last.empty() || last == "." || last == "..") {
      link = fs::weakly_canonical(next, ec);
    } else {
      link = fs::weakly_canonical(next.parent_path(), ec) / last;
    }
    if (ec) return Kind::kBroken;
  }
  return Kind::kBroken;
}

// What an entry found in a (canonical) folder of the drive is, and its canonical target.
Kind classify(const fs::path& root, const fs::path& entry, fs::path& target) {
  struct stat st {};
  if (::lstat(entry.c_str(), &st) != 0) return Kind::kBroken;
  if (!S_ISLNK(st.st_mode)) {
    target = entry;
    return kindOfMode(st.st_mode);
  }
  std::error_code ec;
  fs::path resolved = fs::canonical(entry, ec);
  if (ec) return danglingKind(root, entry);
  if (!within(root, resolved)) return Kind::kOutside;
  if (::stat(resolved.c_str(), &st) != 0) return Kind::kBroken;
  target = std::move(resolved);
  return kindOfMode(st.st_mode);
}

struct Resolved {
  enum class Status { kFound, kMissingName, kMissingFolder, kOutside, kBroken };
  Status status = Status::kFound;
  fs::path folder;  // canonical folder holding the last part (when it was reached)
  fs::path host;    // found: the entry itself (a link stays a link)
  fs::path target;  // found: its canonical target
  bool directory = false;
  bool link = false;
  std::vector<std::string> hostParts;  // host spelling of the parts found
};

Resolved resolve(const fs::path& root, const std::vector<std::string>& parts) {
  Resolved r;
  r.host = root;
  r.target = root;
  r.folder = root;
  r.directory = true;
  fs::path current = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    r.folder = current;
    const auto name = matchName(current, parts[i]);
    if (!name) {
      r.status = last ? Resolved::Status::kMissingName : Resolved::Status::kMissingFolder;
      return r;
    }
    const fs::path entry = current / *name;
    fs::path target;
    const Kind kind = classify(root, entry, target);
    if (kind == Kind::kOutside) {
      r.status = Resolved::Status::kOutside;
      return r;
    }
    if (!last) {
      if (kind != Kind::kDirectory) {
        r.status = Resolved::Status::kMissingFolder;
        return r;
      }
      r.hostParts.push_back(*name);
      current = target;
      continue;
    }
    r.hostParts.push_back(*name);
    if (kind == Kind::kBroken) {
      r.status = Resolved::Status::kBroken;
      return r;
    }
    r.host = entry;
    r.target = target;
    r.directory = kind == Kind::kDirectory;
    r.link = entry != target;
  }
  r.status = Resolved::Status::kFound;
  return r;
}

bool hasDrivePrefix(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

void checkNewName(std::string_view name) {
  if (!validDosName(name)) throw DosError(DosErrc::kBadFileName);
  if (internalName(name)) throw DosError(DosErrc::kAccessDenied);
}

}  // namespace

DosErrc hostError(int err, DosErrc missing) {
  switch (err) {
    case ENOENT:
      return missing;
    case ENOTDIR:
      return DosErrc::kPathNotFound;
    case ENOSPC:
    case EDQUOT:
      return DosErrc::kDiskFull;
    case EMFILE:
    case ENFILE:
      return DosErrc::kTooManyFiles;
    case EEXIST:
      return DosErrc::kFileExists;
    case ENOTEMPTY:
      return DosErrc::kDirectoryNotEmpty;
    case ENAMETOOLONG:
      return DosErrc::kBadFileName;
    default:
      return DosErrc::kAccessDenied;  // EACCES, EPERM, EROFS, EXDEV and the rest
  }
}

bool validDosName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    switch (c) {
      case '<':
      case '>':
      case '|':
      case '"':
      case ':':
      case '*':
      case '?':
      case '\\':
      case '/':
        return false;
      default:
        break;
    }
  }
  return true;
}

std::string DosPath::text() const {
  std::string result{drive, ':'};
  result += folderText(parts);
  return upperText(result);
}

DosPath DosPath::parent() const {
  DosPath p = *this;
  if (!p.parts.empty()) p.parts.pop_back();
  return p;
}

void FileSystem::mount(char letter, const fs::path& hostFolder) {
  letter = upper(letter);
  if (letter < 'A' || letter > 'Z') throw DosError(DosErrc::kInvalidDrive);
  std::error_code ec;
  fs::path root = fs::canonical(hostFolder, ec);
  if (ec || !fs::is_directory(root, ec)) throw DosError(DosErrc::kPathNotFound);
  drives_[letter] = Drive{std::move(root), "\\", {}};
  if (!mounted(current_)) current_ = letter;
}

bool FileSystem::mounted(char letter) const { return drives_.count(upper(letter)) != 0; }

std::vector<char> FileSystem::drives() const {
  std::vector<char> letters;
  for (const auto& [letter, d] : drives_) letters.push_back(letter);
  return letters;
}

const FileSystem::Drive& FileSystem::drive(char letter) const {
  const auto it = drives_.find(upper(letter));
  if (it == drives_.end()) throw DosError(DosErrc::kInvalidDrive);
  return it->second;
}

const fs::path& FileSystem::hostRoot(char letter) const { return drive(letter).root; }

void FileSystem::setCurrentDrive(char letter) {
  drive(letter);
  current_ = upper(letter);
}

std::string FileSystem::currentFolder(char letter) const { return drive(letter).folder; }

std::string FileSystem::queryCurrentDirectory() const {
  return std::string{current_, ':'} + drive(current_).folder;
}

DosPath FileSystem::absolute(std::string_view dosName) const {
  DosPath path;
  path.drive = current_;
  if (hasDrivePrefix(dosName)) {
    path.drive = upper(dosName[0]);
    dosName.remove_prefix(2);
  }
  const Drive& d = drive(path.drive);
  if (dosName.empty() || (dosName[0] != '\\' && dosName[0] != '/')) path.parts = d.hostParts;
  std::size_t start = 0;
  while (start <= dosName.size()) {
    const auto end = dosName.find_first_of("\\/", start);
    const auto piece =
        dosName.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece == "..") {
      if (!path.parts.empty()) path.parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      path.parts.emplace_back(piece);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return path;
}

std::optional<fs::path> FileSystem::find(const DosPath& path) const {
  const Resolved r = resolve(drive(path.drive).root, path.parts);
  if (r.status != Resolved::Status::kFound) return std::nullopt;
  return r.host;
}

fs::path FileSystem::hostPathForCreate(const DosPath& path) const {
  if (path.isRoot()) throw DosError(DosErrc::kAccessDenied);
  const Resolved r = resolve(drive(path.drive).root, path.parts);
  switch (r.status) {
    case Resolved::Status::kFound:
      if (r.directory) throw DosError(DosErrc::kAccessDenied);
      // The host lets its owner (and root) replace a file we show as read-only; DOS does not.
      if (attributes(r.host) & attr::kReadOnly) throw DosError(DosErrc::kAccessDenied);
      return r.host;
    case Resolved::Status::kMissingName:
      checkNewName(path.name());
      return r.folder / path.name();
    case Resolved::Status::kMissingFolder:
      throw DosError(DosErrc::kPathNotFound);
    case Resolved::Status::kOutside:
      throw DosError(DosErrc::kOutsideDrive);
    case Resolved::Status::kBroken:
      break;
  }
  throw DosError(DosErrc::kAccessDenied);
}

bool FileSystem::isFolder(std::string_view dosName) const {
  try {
    const auto host = find(absolute(dosName));
    std::error_code ec;
    return host && fs::is_directory(*host, ec);
  } catch (const DosError&) {
    return false;
  }
}

fs::path FileSystem::existingFile(std::string_view dosName) const {
  const DosPath path = absolute(dosName);
  if (path.isRoot()) throw DosError(DosErrc::kAccessDenied);
  const Resolved r = resolve(drive(path.drive).root, path.parts);
  switch (r.status) {
    case Resolved::Status::kFound:
      if (r.directory) throw DosError(DosErrc::kAccessDenied);
      return r.host;
    case Resolved::Status::kMissingName:
    case Resolved::Status::kBroken:
      throw DosError(DosErrc::kFileNotFound);
    case Resolved::Status::kMissingFolder:
      throw DosError(DosErrc::kPathNotFound);
    case Resolved::Status::kOutside:
      break;
  }
  throw DosError(DosErrc::kOutsideDrive);
}

std::vector<DirEntry> FileSystem::list(std::string_view pattern, bool includeHidden) const {
  const DosPath path = absolute(pattern);
  const fs::path& root = drive(path.drive).root;
  std::string match = "*.*";
  fs::path folder;
  std::vector<DirEntry> result;

  auto makeEntry = [&](const fs::path& host, const std::string& name) -> std::optional<DirEntry> {
    fs::path target;
    const Kind kind = classify(root, host, target);
    if (kind != Kind::kFile && kind != Kind::kDirectory) return std::nullopt;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return std::nullopt;
    DirEntry e;
    e.name = name;
    e.host = host;
    e.directory = kind == Kind::kDirectory;
    e.size = e.directory ? 0 : static_cast<std::uintmax_t>(st.st_size);
    e.modified = st.st_mtime;
    e.attributes = attributes(host);
    if (!includeHidden && (e.attributes & (attr::kHidden | attr::kSystem))) return std::nullopt;
    return e;
  };

  if (!path.isRoot() && hasWildcards(path.name())) {
    const Resolved r = resolve(root, path.parent().parts);
    if (r.status != Resolved::Status::kFound || !r.directory) {
      throw DosError(DosErrc::kPathNotFound);
    }
    folder = r.target;
    match = path.name();
  } else {
    const Resolved r = resolve(root, path.parts);
    switch (r.status) {
      case Resolved::Status::kFound:
        if (r.directory) {
          folder = r.target;
          break;
        }
        if (auto e = makeEntry(r.host, r.hostParts.back())) result.push_back(std::move(*e));
        return result;
      case Resolved::Status::kMissingName:
      case Resolved::Status::kOutside:
      case Resolved::Status::kBroken:
        return result;
      case Resolved::Status::kMissingFolder:
        throw DosError(DosErrc::kPathNotFound);
    }
  }

  // One lstat and one attribute read per entry. Only links take the long way, which keeps
  // a link whose target leaves the drive out.
  FolderNames names(folder);
  AttributeStore::FolderReader stored(attributeStore_, folder);
  std::string host = folder.native();
  if (host.empty() || host.back() != '/') host += '/';
  const std::size_t hostBase = host.size();
  std::vector<DirEntry> found;
  while (const char* entry = names.next()) {
    const std::string_view name(entry);
    if (!visibleName(name) || !wildcardMatch(match, name)) continue;
    host.resize(hostBase);
    host.append(name);
    struct stat st {};
    if (::fstatat(names.fd(), entry, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      if (auto e = makeEntry(fs::path(host), std::string(name))) found.push_back(std::move(*e));
      continue;
    }
    const Kind kind = kindOfMode(st.st_mode);
    if (kind != Kind::kFile && kind != Kind::kDirectory) continue;
    const std::uint8_t bits = attributeBits(st, stored.read(host.c_str(), name));
    if (!includeHidden && (bits & (attr::kHidden | attr::kSystem))) continue;
    DirEntry& e = found.emplace_back();
    e.name = name;
    e.host = host;
    e.directory = kind == Kind::kDirectory;
    e.size = e.directory ? 0 : static_cast<std::uintmax_t>(st.st_size);
    e.modified = st.st_mtime;
    e.attributes = bits;
  }
  if (names.error() != 0) throw DosError(hostError(names.error(), DosErrc::kPathNotFound));
  // The order of lessIgnoreCase, sorted on upper-cased copies of the names held in one
  // buffer, so that a comparison is a plain one and a swap moves a few numbers. The first
  // eight bytes, packed high first, settle most comparisons (a name holds no NUL, so the
  // padding orders a shorter name first as the full comparison does).
  struct Key {
    std::uint64_t prefix;
    std::size_t offset;
    std::size_t length;
    std::size_t index;
  };
  std::string keyText;
  std::vector<Key> keys;
  keys.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    const std::string& name = found[i].name;
    std::uint64_t prefix = 0;
    for (std::size_t j = 0; j < 8; ++j) {
      const auto byte = j < name.size() ? static_cast<unsigned char>(upper(name[j])) : 0u;
      prefix = (prefix << 8) | byte;
    }
    keys.push_back({prefix, keyText.size(), name.size(), i});
    for (const char c : name) keyText += upper(c);
  }
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const std::string_view ka(keyText.data() + a.offset, a.length);
    const std::string_view kb(keyText.data() + b.offset, b.length);
    const int c = ka.compare(kb);
    return c != 0 ? c < 0 : found[a.index].name < found[b.index].name;
  });
  result.reserve(found.size());
  for (const Key& k : keys) result.push_back(std::move(found[k.index]));
  return result;
}

void FileSystem::changeDirectory(std::string_view dosName) {
  const DosPath path = absolute(dosName);
  const Resolved r = resolve(drive(path.drive).root, path.parts);
  if (r.status == Resolved::Status::kOutside) throw DosError(DosErrc::kOutsideDrive);
  if (r.status != Resolved::Status::kFound || !r.directory) throw DosError(DosErrc::kPathNotFound);
  Drive& d = drives_.at(path.drive);
  d.hostParts = r.hostParts;
  d.folder = upperText(folderText(r.hostParts));
}

void FileSystem::makeDirectory(std::string_view dosName) {
  const DosPath path = absolute(dosName);
  if (path.isRoot()) throw DosError(DosErrc::kFileExists);
  const Resolved r = resolve(drive(path.drive).root, path.parts);
  if (r.status == Resolved::Status::kMissingFolder) throw DosError(DosErrc::kPathNotFound);
  if (r.status == Resolved::Status::kOutside) throw DosError(DosErrc::kOutsideDrive);
  if (r.status != Resolved::Status::kMissingName) throw DosError(DosErrc::kFileExists);
  checkNewName(path.name());
  const fs::path host = r.folder / path.name();
  if (::mkdir(host.c_str(), 0777) != 0) throw DosError(hostError(errno, DosErrc::kPathNotFound));
}

void FileSystem::removeDirectory(std::string_view dosName) {
  const DosPath path = absolute(dosName);
  if (path.isRoot()) throw DosError(DosErrc::kAccessDenied);
  const Drive& d = drive(path.drive);
  const Resolved r = resolve(d.root, path.parts);
  if (r.status == Resolved::Status::kOutside) throw DosError(DosErrc::kOutsideDrive);
  // A link to a folder is not a folder to remove; removing it would be a delete.
  if (r.status != Resolved::Status::kFound || !r.directory || r.link) {
    throw DosError(DosErrc::kPathNotFound);
  }
  const Resolved current = resolve(d.root, d.hostParts);
  if (current.status == Resolved::Status::kFound && current.target == r.target) {
    throw DosError(DosErrc::kCurrentDirectory);
  }
  // Only the attribute sidecar may remain; anything else, even what DOS cannot show, is kept.
  std::vector<fs::path> sidecars;
  std::error_code ec;
  for (fs::directory_iterator it(r.target, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == AttributeStore::kSidecarName || name == AttributeStore::kSidecarTempName) {
      sidecars.push_back(it->path());
    } else {
      throw DosError(DosErrc::kDirectoryNotEmpty);
    }
  }
  if (ec) throw DosError(hostError(ec.value(), DosErrc::kPathNotFound));
  for (const auto& file : sidecars) ::unlink(file.c_str());
  if (::rmdir(r.target.c_str()) != 0) throw DosError(hostError(errno, DosErrc::kPathNotFound));
  attributeStore_.forget(r.host);
}

int FileSystem::deleteFiles(std::string_view pattern, bool bypassStore) {
  const DosPath path = absolute(pattern);
  if (path.isRoot()) throw DosError(DosErrc::kFileNotFound);
  const fs::path& root = drive(path.drive).root;
  const Resolved folder = resolve(root, path.parent().parts);
  if (folder.status == Resolved::Status::kOutside) throw DosError(DosErrc::kOutsideDrive);
  if (folder.status != Resolved::Status::kFound || !folder.directory) {
    throw DosError(DosErrc::kPathNotFound);
  }

  std::vector<std::string> names;
  const std::string match = path.name();
  if (hasWildcards(match)) {
    std::error_code ec;
    for (fs::directory_iterator it(folder.target, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (visibleName(name) && wildcardMatch(match, name)) names.push_back(std::move(name));
    }
    if (ec) throw DosError(hostError(ec.value(), DosErrc::kPathNotFound));
    std::sort(names.begin(), names.end(), lessIgnoreCase);
  } else if (auto name = matchName(folder.target, match)) {
    names.push_back(std::move(*name));
  }

  // Every deletable file is deleted; a refused or failing one is reported after the rest.
  int deleted = 0;
  bool refused = false;
  std::optional<DosError> failure;
  UndeleteStore store = undeleteStore(path.drive);
  const std::string from = folderText(folder.hostParts);
  for (const auto& name : names) {
    const fs::path host = folder.target / name;
    fs::path target;
    if (classify(root, host, target) != Kind::kFile) continue;  // folders, links out, devices
    const std::uint8_t bits = attributes(host);
    if (bits & (attr::kHidden | attr::kSystem)) continue;  // DOS never matches them
    if (bits & attr::kReadOnly) {
      refused = true;
      continue;
    }
    try {
      if (bypassStore) {
        if (::unlink(host.c_str()) != 0) throw DosError(hostError(errno));
      } else {
        store.keep(host, from, name, bits);
      }
      attributeStore_.forget(host);
      ++deleted;
    } catch (const DosError& e) {
      if (!failure) failure = e;
    }
  }
  if (failure) throw *failure;
  if (refused) throw DosError(DosErrc::kAccessDenied);
  if (deleted == 0) throw DosError(DosErrc::kFileNotFound);
  return deleted;
}

std::uint8_t FileSystem::attributes(const fs::path& host) const {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) throw DosError(hostError(errno));
  return attributeBits(st, attributeStore_.read(host));
}

void FileSystem::setAttributes(const fs::path& host, std::uint8_t attributes) {
  // Only entries of a drive below its root: the sidecar is written beside the entry.
  std::error_code ec;
  const fs::path folder = fs::canonical(host.parent_path(), ec);
  const std::string name = host.filename().string();
  const fs::path entry = folder / name;
  bool usable = false;
  if (!ec && visibleName(name)) {
    for (const auto& [letter, d] : drives_) {
      if (!within(d.root, folder)) continue;
      fs::path target;
      const Kind kind = classify(d.root, entry, target);
      usable = kind == Kind::kFile || kind == Kind::kDirectory;
      break;
    }
  }
  if (!usable) throw DosError(DosErrc::kAccessDenied);

  struct stat st {};
  if (::stat(entry.c_str(), &st) != 0) throw DosError(hostError(errno));
  const bool directory = S_ISDIR(st.st_mode);
  const mode_t original = st.st_mode & 07777;
  mode_t wanted = original;
  if (!directory) {
    wanted = (attributes & attr::kReadOnly) ? (original & ~S_IWUSR) : (original | S_IWUSR);
  }
  // The extended attribute needs write permission, so a read-only file is opened up first.
  const bool openedUp = !directory && (original & S_IWUSR) == 0;
  if (openedUp && ::chmod(entry.c_str(), original | S_IWUSR) != 0) {
    throw DosError(hostError(errno));
  }
  try {
    attributeStore_.write(entry, attributes);
  } catch (...) {
    if (openedUp) ::chmod(entry.c_str(), original);
    throw;
  }
  const mode_t now = openedUp ? (original | S_IWUSR) : original;
  if (wanted != now && ::chmod(entry.c_str(), wanted) != 0) throw DosError(hostError(errno));
}

UndeleteStore FileSystem::undeleteStore(char letter) const {
  return UndeleteStore(upper(letter), drive(letter).root, undeleteLimits_);
}

std::vector<UndeleteEntry> FileSystem::deletedFiles(std::string_view pattern) const {
  const DosPath path = absolute(pattern);
  std::vector<std::string> folderParts = path.parts;
  std::string match = "*.*";
  if (!path.isRoot()) {
    const bool namesFolder = !hasWildcards(path.name()) && [&] {
      const Resolved r = resolve(drive(path.drive).root, path.parts);
      return r.status == Resolved::Status::kFound && r.directory;
    }();
    if (!namesFolder) {
      match = path.name();
      folderParts.pop_back();
    }
  }
  std::vector<UndeleteEntry> result;
  for (auto& entry : undeleteStore(path.drive).entries()) {
    const auto parts = splitFolder(entry.folder);
    const bool sameFolder =
        parts.size() == folderParts.size() &&
        std::equal(parts.begin(), parts.end(), folderParts.begin(), equalsIgnoreCase);
    if (sameFolder && wildcardMatch(match, entry.name)) result.push_back(std::move(entry));
  }
  return result;
}

void FileSystem::undelete(const UndeleteEntry& entry) {
  const Drive& d = drive(entry.drive);
  UndeleteStore store = undeleteStore(entry.drive);
  if (!store.holds(entry)) throw DosError(DosErrc::kFileNotFound);
  // The index is ours, but it lives on the host: a name must still be one plain name.
  if (!visibleName(entry.name)) throw DosError(DosErrc::kBadFileName);
  const Resolved folder = resolve(d.root, splitFolder(entry.folder));
  if (folder.status != Resolved::Status::kFound || !folder.directory) {
    throw DosError(DosErrc::kPathNotFound);
  }
  if (matchName(folder.target, entry.name)) throw DosError(DosErrc::kFileExists);
  const fs::path target = folder.target / entry.name;
  store.restore(entry, target);
  try {
    attributeStore_.write(target, entry.attributes);
  } catch (const DosError&) {
    // The file is back; only its archive, hidden or system bit may read differently.
  }
}

void FileSystem::purgeDeleted(char letter) { undeleteStore(letter).purge(); }

}  // namespace vex::dos
