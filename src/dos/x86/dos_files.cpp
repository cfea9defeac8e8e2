#include "dos/x86/dos_files.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "dos/x86/memory.h"
#include "dos/x86/memory_arena.h"

namespace vex::dos::x86 {

namespace {

constexpr int kMaxHandles = 20;

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::time_t hostTime(const std::filesystem::path& path) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return 0;
  const auto system = std::chrono::file_clock::to_sys(written);
  return std::chrono::system_clock::to_time_t(system);
}

// Only plain files are opened: a FIFO or device node under a drive would block or worse.
void requireRegular(const std::filesystem::path& host) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(host, ec)) throw DosError(DosErrc::kAccessDenied);
}

}  // namespace

std::uint16_t dosErrorCode(DosErrc code) {
  switch (code) {
    case DosErrc::kFileNotFound:
      return dos_error::kFileNotFound;
    case DosErrc::kPathNotFound:
      return dos_error::kPathNotFound;
    case DosErrc::kFileExists:
      return dos_error::kFileExists;
    case DosErrc::kCurrentDirectory:
      return dos_error::kCurrentDirectory;
    case DosErrc::kInvalidDrive:
      return dos_error::kInvalidDrive;
    case DosErrc::kBadFileName:
      return dos_error::kPathNotFound;
    case DosErrc::kTooManyFiles:
      return dos_error::kTooManyOpenFiles;
    case DosErrc::kNotReady:
      return 21;
    case DosErrc::kDiskFull:
      return 39;
    case DosErrc::kRestricted:
      return dos_error::kWriteProtected;
    case DosErrc::kAccessDenied:
    case DosErrc::kDirectoryNotEmpty:
    case DosErrc::kOutsideDrive:
      return dos_error::kAccessDenied;
  }
  return dos_error::kAccessDenied;
}

std::pair<std::uint16_t, std::uint16_t> dosDateTime(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  const auto date =
      static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  const auto time =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return {date, time};
}

struct DosFiles::Open {
  HandleKind kind = HandleKind::kFile;
  std::fstream stream;
  std::filesystem::path host;
  std::uint8_t mode = 0;
  std::uint16_t owner = 0;
};

DosFiles::DosFiles(DosSession& session) : session_(session), files_(session.files) {
  const HandleKind standard[] = {HandleKind::kStandardInput, HandleKind::kStandardOutput,
                                 HandleKind::kConsole, HandleKind::kNul, HandleKind::kPrinter};
  for (int h = 0; h < 5; ++h) {
    auto o = std::make_shared<Open>();
    o->kind = standard[h];
    o->mode = 2;
    handles_[h] = o;
  }
}

DosFiles::~DosFiles() = default;

std::string DosFiles::readProgram(std::string_view dosName) const {
  const fs::path host = files_.existingFile(dosName);
  requireRegular(host);
  std::ifstream in(host, std::ios::binary);
  if (!in) throw DosError(DosErrc::kAccessDenied);
  // No more than memory could hold, and one byte more so that the loader sees it too big.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(host, ec);
  std::string content(
      ec ? kConventionalEnd + 1 : std::min<std::uintmax_t>(size, kConventionalEnd) + 1, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  content.resize(static_cast<std::size_t>(in.gcount()));
  return content;
}

DosFiles::Open& DosFiles::get(int handle) const {
  const auto found = handles_.find(handle);
  if (found == handles_.end()) throw InvalidHandle();
  return *found->second;
}

int DosFiles::place(std::shared_ptr<Open> open) {
  for (int h = 0; h < kMaxHandles; ++h) {
    if (!handles_.contains(h)) {
      handles_[h] = std::move(open);
      return h;
    }
  }
  throw DosError(DosErrc::kTooManyFiles);
}

namespace {
HandleKind deviceKind(Device device) {
  switch (device) {
    case Device::kNul:
      return HandleKind::kNul;
    case Device::kCon:
      return HandleKind::kConsole;
    case Device::kPrn:
      return HandleKind::kPrinter;
    case Device::kNone:
      break;
  }
  return HandleKind::kFile;
}
}  // namespace

int DosFiles::open(std::string_view dosName, std::uint8_t mode, std::uint16_t owner) {
  if (unusableName(dosName) || hasWildcards(dosName)) throw DosError(DosErrc::kFileNotFound);
  auto o = std::make_shared<Open>();
  o->mode = static_cast<std::uint8_t>(mode & 3);
  o->owner = owner;
  if (o->mode > 2) throw DosError(DosErrc::kAccessDenied);
  if (const Device device = deviceOf(dosName); device != Device::kNone) {
    o->kind = deviceKind(device);
    return place(std::move(o));
  }
  o->host = files_.existingFile(dosName);
  requireRegular(o->host);
  if (o->mode != 0) {
    files_.restriction().require(ops::kWrite);
    if ((files_.attributes(o->host) & attr::kReadOnly) != 0) throw DosError(DosErrc::kAccessDenied);
  }
  std::ios::openmode how = std::ios::binary | std::ios::in;
  if (o->mode != 0) how |= std::ios::out;
  o->stream.open(o->host, how);
  if (!o->stream) throw DosError(DosErrc::kAccessDenied);
  return place(std::move(o));
}

int DosFiles::create(std::string_view dosName, std::uint8_t attributes, std::uint16_t owner,
                     bool mustBeNew) {
  if (unusableName(dosName) || hasWildcards(dosName)) throw DosError(DosErrc::kPathNotFound);
  auto o = std::make_shared<Open>();
  o->mode = 2;
  o->owner = owner;
  if (const Device device = deviceOf(dosName); device != Device::kNone) {
    o->kind = deviceKind(device);
    return place(std::move(o));
  }
  const DosPath path = files_.absolute(dosName);
  const bool exists = files_.find(path).has_value();
  if (exists && mustBeNew) throw DosError(DosErrc::kFileExists);
  files_.restriction().require(exists ? ops::kWrite : ops::kCreate);
  if (handles_.size() >= static_cast<std::size_t>(kMaxHandles))
    throw DosError(DosErrc::kTooManyFiles);
  o->host = files_.hostPathForCreate(path);
  if (exists) requireRegular(o->host);
  o->stream.open(o->host, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!o->stream) throw DosError(DosErrc::kAccessDenied);
  const std::uint8_t kept =
      attributes & (attr::kHidden | attr::kSystem | attr::kArchive | attr::kReadOnly);
  if (kept != attr::kArchive && kept != 0) files_.setAttributes(o->host, kept | attr::kArchive);
  return place(std::move(o));
}

HandleKind DosFiles::kind(int handle) const { return get(handle).kind; }

std::string DosFiles::read(int handle, std::size_t count) {
  Open& o = get(handle);
  if (o.kind != HandleKind::kFile) return {};
  if (o.mode == 1) throw DosError(DosErrc::kAccessDenied);
  std::string bytes(count, '\0');
  o.stream.clear();
  o.stream.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(o.stream.gcount()));
  o.stream.clear();
  return bytes;
}

std::size_t DosFiles::write(int handle, std::string_view bytes) {
  Open& o = get(handle);
  if (o.kind != HandleKind::kFile) return bytes.size();
  if (o.mode == 0) throw DosError(DosErrc::kAccessDenied);
  o.stream.clear();
  if (bytes.empty()) {
    // A write of no bytes sets the file's size to the position.
    const auto position = o.stream.tellp();
    o.stream.flush();
    std::error_code ec;
    std::filesystem::resize_file(o.host, static_cast<std::uintmax_t>(position), ec);
    if (ec) throw DosError(DosErrc::kAccessDenied);
    return 0;
  }
  o.stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  o.stream.flush();
  if (!o.stream) {
    o.stream.clear();
    throw DosError(DosErrc::kDiskFull);
  }
  return bytes.size();
}

std::uint32_t DosFiles::seek(int handle, std::uint8_t origin, std::int32_t offset) {
  Open& o = get(handle);
  if (o.kind != HandleKind::kFile) return 0;
  if (origin > 2) throw DosError(DosErrc::kAccessDenied, "invalid function");
  o.stream.clear();
  o.stream.flush();
  std::int64_t base = 0;
  if (origin == 1) base = static_cast<std::int64_t>(o.stream.tellg());
  if (origin == 2) {
    o.stream.seekg(0, std::ios::end);
    base = static_cast<std::int64_t>(o.stream.tellg());
  }
  const std::int64_t target = std::max<std::int64_t>(0, base + offset);
  o.stream.seekg(target);
  o.stream.seekp(target);
  o.stream.clear();
  return static_cast<std::uint32_t>(target);
}

void DosFiles::close(int handle) {
  get(handle);
  handles_.erase(handle);
}

int DosFiles::duplicate(int handle) { return place(handles_.at((get(handle), handle))); }

void DosFiles::forceDuplicate(int handle, int target) {
  get(handle);
  if (target < 0 || target >= kMaxHandles) throw InvalidHandle();
  handles_[target] = handles_.at(handle);
}

void DosFiles::closeOwnedBy(std::uint16_t owner) {
  std::erase_if(handles_, [&](const auto& entry) {
    return entry.first >= 5 && entry.second->owner == owner;
  });
}

std::pair<std::uint16_t, std::uint16_t> DosFiles::fileTime(int handle) const {
  const Open& o = get(handle);
  if (o.kind != HandleKind::kFile) return dosDateTime(std::time(nullptr));
  return dosDateTime(hostTime(o.host));
}

void DosFiles::setFileTime(int handle, std::uint16_t date, std::uint16_t time) {
  Open& o = get(handle);
  if (o.kind != HandleKind::kFile) return;
  files_.restriction().require(ops::kWrite);
  std::tm t{};
  t.tm_year = ((date >> 9) & 0x7F) + 80;
  t.tm_mon = ((date >> 5) & 0x0F) - 1;
  t.tm_mday = date & 0x1F;
  t.tm_hour = (time >> 11) & 0x1F;
  t.tm_min = (time >> 5) & 0x3F;
  t.tm_sec = (time & 0x1F) * 2;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  o.stream.flush();
  std::error_code ec;
  const auto system = std::chrono::system_clock::from_time_t(when);
  std::filesystem::last_write_time(o.host, std::chrono::file_clock::from_sys(system), ec);
  if (ec) throw DosError(DosErrc::kAccessDenied);
}

void DosFiles::remove(std::string_view dosName) {
  if (hasWildcards(dosName)) throw DosError(DosErrc::kPathNotFound);
  files_.restriction().require(ops::kDeleteFile);
  files_.existingFile(dosName);
  files_.deleteFiles(dosName);
}

void DosFiles::rename(std::string_view from, std::string_view to) {
  if (hasWildcards(from) || hasWildcards(to)) throw DosError(DosErrc::kPathNotFound);
  files_.restriction().require(ops::kRename);
  const DosPath source = files_.absolute(from);
  const DosPath target = files_.absolute(to);
  const std::optional<fs::path> host = files_.find(source);
  if (!host) throw DosError(DosErrc::kFileNotFound);
  if (source.drive != target.drive) throw DosError(DosErrc::kAccessDenied, "not same device");
  if (files_.find(target)) throw DosError(DosErrc::kAccessDenied);
  if (source.parent().text() != target.parent().text()) files_.restriction().require(ops::kMove);
  const fs::path destination = files_.hostPathForCreate(target);
  std::error_code ec;
  fs::rename(*host, destination, ec);
  if (ec) throw DosError(hostError(ec.value()));
}

std::uint8_t DosFiles::attributes(std::string_view dosName) const {
  const std::optional<fs::path> host = files_.find(files_.absolute(dosName));
  if (!host) throw DosError(DosErrc::kFileNotFound);
  return files_.attributes(*host);
}

void DosFiles::setAttributes(std::string_view dosName, std::uint8_t attributes) {
  files_.restriction().require(ops::kSetAttributes);
  const std::optional<fs::path> host = files_.find(files_.absolute(dosName));
  if (!host) throw DosError(DosErrc::kFileNotFound);
  if ((attributes & (attr::kDirectory | 0x08)) != 0) throw DosError(DosErrc::kAccessDenied);
  files_.setAttributes(*host, attributes);
}

void DosFiles::makeDirectory(std::string_view dosName) {
  files_.restriction().require(ops::kCreate);
  files_.makeDirectory(dosName);
}

void DosFiles::removeDirectory(std::string_view dosName) {
  files_.restriction().require(ops::kRemoveFolder);
  files_.removeDirectory(dosName);
}

void DosFiles::changeDirectory(std::string_view dosName) { files_.changeDirectory(dosName); }

std::string DosFiles::currentFolder(char drive) const {
  const std::string folder = files_.currentFolder(drive);
  return upper(folder.size() > 1 ? folder.substr(1) : std::string());
}

char DosFiles::currentDrive() const { return files_.currentDrive(); }
void DosFiles::setCurrentDrive(char drive) { files_.setCurrentDrive(drive); }
bool DosFiles::driveMounted(char drive) const { return files_.mounted(drive); }

std::pair<std::uint64_t, std::uint64_t> DosFiles::space(char drive) const {
  std::error_code ec;
  const std::filesystem::space_info info = std::filesystem::space(files_.hostRoot(drive), ec);
  if (ec) return {0, 0};
  return {info.available, info.capacity};
}
std::string DosFiles::absolute(std::string_view dosName) const {
  return files_.absolute(dosName).text();
}

std::vector<DosFiles::Found> DosFiles::find(std::string_view pattern,
                                            std::uint8_t attributes) const {
  std::vector<Found> found;
  if (attributes == 0x08) return found;  // volume labels are not listed to programs
  const bool hidden = (attributes & (attr::kHidden | attr::kSystem)) != 0;
  for (const DirEntry& e : files_.list(pattern, hidden)) {
    if (e.directory && (attributes & attr::kDirectory) == 0) continue;
    if ((e.attributes & attr::kHidden) != 0 && (attributes & attr::kHidden) == 0) continue;
    if ((e.attributes & attr::kSystem) != 0 && (attributes & attr::kSystem) == 0) continue;
    Found f;
    f.name = upper(e.name);
    f.attributes = static_cast<std::uint8_t>(e.attributes | (e.directory ? attr::kDirectory : 0));
    f.size = static_cast<std::uint32_t>(std::min<std::uintmax_t>(e.size, 0xFFFFFFFFu));
    std::tie(f.date, f.time) = dosDateTime(e.modified);
    found.push_back(std::move(f));
  }
  return found;
}

bool DosFiles::folderExists(std::string_view pattern) const {
  try {
    const DosPath path = files_.absolute(pattern);
    return path.parts.size() <= 1 || files_.isFolder(path.parent().text());
  } catch (const DosError&) {
    return false;
  }
}

}  // namespace vex::dos::x86
