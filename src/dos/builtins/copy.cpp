// COPY: copies files to a file, folder, drive or device, joins files with "+", and takes
// typed lines from CON. A target is written under a temporary name and renamed into place
// only when complete; an existing target is replaced without a question, as in batch files.
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <system_error>

#include "dos/builtins/file_command_args.h"
#include "dos/builtins/file_commands.h"
#include "dos/builtins/file_copy.h"
#include "dos/builtins/file_listing.h"
#include "dos/session.h"

namespace vex::dos::builtins {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

struct Source {
  std::string shown;  // as the line shows it: the typed folder and the name
  std::string name;   // host name (empty for a device)
  DosPath file;
  Device device = Device::kNone;
};

enum class TargetKind { kFolder, kFile, kPattern, kDevice };

struct Target {
  TargetKind kind = TargetKind::kFolder;
  DosPath path;         // kFolder: the folder; kFile: the file; kPattern: the folder
  std::string pattern;  // kPattern: the wildcard name
  Device device = Device::kNone;
};

// Where a copy goes: a host file (through a temporary name) or a device.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(std::string_view bytes) = 0;
  virtual void writeFrom(int fd) = 0;
  // Completes the copy; with verify, what was written is read back first.
  virtual void finish(bool verify, const std::vector<CopiedPart>& parts) = 0;
};

class FileSink final : public Sink {
 public:
  FileSink(FileSystem& files, DosPath file)
      : files_(files), file_(std::move(file)), temp_(files.writeFile(file_)) {}
  void write(std::string_view bytes) override { writeAll(temp_.fd(), bytes); }
  void writeFrom(int fd) override { copyStream(fd, temp_.fd()); }
  void finish(bool verify, const std::vector<CopiedPart>& parts) override {
    if (verify && !readBackMatches(files_, temp_.fd(), parts)) {
      throw DosError(DosErrc::kAccessDenied, "Verify error");
    }
    temp_.commit();  // a new file, archive as DOS sets it on every write
  }

 private:
  FileSystem& files_;
  DosPath file_;
  NewContent temp_;
};

class AppendSink final : public Sink {
 public:
  explicit AppendSink(const fs::path& host) {
    std::error_code ec;
    fs::create_directories(host.parent_path(), ec);
    try {
      fd_ = openHostFileForAppending(host);
    } catch (const DosError&) {
      throw DosError(DosErrc::kNotReady, "Not ready writing device PRN");
    }
  }
  void write(std::string_view bytes) override { writeAll(fd_.get(), bytes); }
  void writeFrom(int fd) override { copyStream(fd, fd_.get()); }
  void finish(bool, const std::vector<CopiedPart>&) override {}

 private:
  FileDescriptor fd_;
};

class DiscardSink final : public Sink {
 public:
  void write(std::string_view) override {}
  void writeFrom(int) override {}
  void finish(bool, const std::vector<CopiedPart>&) override {}
};

class ConsoleSink final : public Sink {
 public:
  explicit ConsoleSink(DosSession& session) : session_(session) {}
  void write(std::string_view bytes) override { session_.err(bytes); }
  void writeFrom(int fd) override {
    std::string buffer(kChunkBytes, '\0');
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw DosError(hostError(errno));
      if (n == 0) return;
      session_.err(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
  }
  void finish(bool, const std::vector<CopiedPart>&) override {}

 private:
  DosSession& session_;
};

bool isJoin(char c) { return c == '+'; }

// The typed folder part of a name: "SUB\*.TXT" -> "SUB\", "B:X" -> "B:".
std::string typedFolder(std::string_view spec) {
  const std::size_t sep = spec.find_last_of("\\/:");
  return sep == std::string_view::npos ? std::string() : std::string(spec.substr(0, sep + 1));
}

bool endsWithSeparator(std::string_view name) {
  return !name.empty() && (name.back() == '\\' || name.back() == '/');
}

bool isDriveOnly(std::string_view name) { return name.size() == 2 && name[1] == ':'; }

std::vector<Source> expand(const FileSystem& files, const std::string& spec) {
  std::vector<Source> found;
  if (const Device device = deviceOf(spec); device != Device::kNone) {
    found.push_back(Source{upperCase(spec), "", {}, device});
    return found;
  }
  if (unusableName(spec)) return found;
  const ResolvedPattern resolved = resolvePattern(files, spec);
  std::string prefix = typedFolder(spec);
  if (resolved.namesFolder && !isDriveOnly(spec)) prefix = joinDosPath(spec, "");
  std::vector<DirEntry> entries;
  try {
    entries = files.list(spec);
  } catch (const DosError& e) {
    if (e.code() != DosErrc::kPathNotFound) throw;
  }
  for (const DirEntry& e : entries) {
    if (e.directory) continue;
    DosPath file = resolved.folder;
    file.parts.push_back(e.name);
    found.push_back(Source{upperCase(prefix + e.name), e.name, std::move(file), Device::kNone});
  }
  return found;
}

Target resolveTarget(const FileSystem& files, const std::optional<std::string>& typed) {
  Target t;
  if (!typed) {
    t.path = files.absolute("");
    return t;
  }
  const std::string& name = *typed;
  if (const Device device = deviceOf(name); device != Device::kNone) {
    t.kind = TargetKind::kDevice;
    t.device = device;
    return t;
  }
  if (unusableName(name)) throw DosError(DosErrc::kBadFileName);
  t.path = files.absolute(name);
  const auto host = files.status(t.path);
  if (t.path.isRoot() || isDriveOnly(name) || (host && host->directory)) {
    if (!host) throw DosError(DosErrc::kPathNotFound, "Invalid directory");
    return t;
  }
  if (endsWithSeparator(name)) throw DosError(DosErrc::kPathNotFound, "Invalid directory");
  if (hasWildcards(t.path.name())) {
    t.kind = TargetKind::kPattern;
    t.pattern = t.path.name();
    t.path = t.path.parent();
    return t;
  }
  t.kind = TargetKind::kFile;
  return t;
}

// The DOS path a source lands on for a folder, pattern or file target.
DosPath destinationFor(const Target& target, const std::string& sourceName) {
  DosPath path = target.path;
  if (target.kind == TargetKind::kFolder) {
    path.parts.push_back(sourceName);
  } else if (target.kind == TargetKind::kPattern) {
    const std::string mapped = mapWildcardName(target.pattern, sourceName);
    if (mapped.empty() || hasWildcards(mapped)) throw DosError(DosErrc::kBadFileName);
    path.parts.push_back(mapped);
  }
  return path;
}

std::unique_ptr<Sink> deviceSink(DosSession& session, Device device) {
  switch (device) {
    case Device::kPrn:
      return std::make_unique<AppendSink>(session.printSpool);
    case Device::kCon:
      return std::make_unique<ConsoleSink>(session);
    default:
      return std::make_unique<DiscardSink>();
  }
}

// Copies one source into the sink and notes what it held for a read-back.
void pour(DosSession& session, const Source& source, Sink& sink, std::vector<CopiedPart>& parts) {
  if (source.device == Device::kCon) {
    CopiedPart typed;
    typed.isText = true;
    while (auto line = session.readLine()) {
      const std::size_t end = line->find('\x1A');
      if (end != std::string::npos) {
        typed.text += line->substr(0, end);
        break;
      }
      typed.text += *line + "\r\n";
    }
    sink.write(typed.text);
    parts.push_back(std::move(typed));
    return;
  }
  if (source.device != Device::kNone) {
    const std::string text = deviceText(source.device, session.clock);  // NUL, PRN: empty
    if (text.empty()) return;
    sink.write(text);
    parts.push_back(CopiedPart{{}, text, true});
    return;
  }
  const FileDescriptor in = session.files.openForReading(source.file);
  sink.writeFrom(in.get());
  parts.push_back(CopiedPart{source.file, "", false});
}

void reportCount(DosSession& session, int count) {
  session.out(padLeft(std::to_string(count), 9) + " file(s) copied\r\n");
}

// One target from every source in turn; counts as one file copied.
int copyJoined(DosSession& session, const CopyRequest& request, const Target& target) {
  std::vector<Source> sources;
  bool appendToFirst = false;
  for (std::size_t i = 0; i < request.sources.size(); ++i) {
    std::vector<Source> more = expand(session.files, request.sources[i]);
    if (i == 0 && !hasWildcards(request.sources[0])) appendToFirst = !more.empty();
    for (Source& s : more) sources.push_back(std::move(s));
  }
  if (sources.empty()) {
    session.err("File not found - " + upperCase(request.sources.front()) + "\r\n");
    reportCount(session, 0);
    return 1;
  }
  std::unique_ptr<Sink> sink;
  std::optional<DosPath> finalFile;
  const bool intoFirst = !request.target && sources.front().device == Device::kNone;
  if (target.kind == TargetKind::kDevice) {
    sink = deviceSink(session, target.device);
  } else if (intoFirst) {
    finalFile = session.files.absolute(
        joinDosPath(typedFolder(request.sources.front()), sources.front().name));
    sink = std::make_unique<FileSink>(session.files, *finalFile);
  } else {
    const std::string firstName = sources.front().device == Device::kNone
                                      ? sources.front().name
                                      : upperCase(request.sources.front());
    finalFile = destinationFor(target, firstName);
    sink = std::make_unique<FileSink>(session.files, *finalFile);
  }
  std::vector<CopiedPart> parts;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const Source& source = sources[i];
    const bool isTarget = finalFile && source.device == Device::kNone &&
                          session.files.sameFile(source.file, *finalFile);
    // The old target is read first only in the "COPY A+B" and "COPY A+B A" forms.
    if (isTarget && !(i == 0 && (intoFirst || appendToFirst))) continue;
    session.checkBreak();
    session.out(source.shown + "\r\n");
    pour(session, source, *sink, parts);
  }
  sink->finish(request.verify && target.kind != TargetKind::kDevice, parts);
  reportCount(session, 1);
  return 0;
}

int copySeparately(DosSession& session, const CopyRequest& request, const Target& target) {
  const std::string& spec = request.sources.front();
  const std::vector<Source> sources = expand(session.files, spec);
  if (sources.empty()) {
    session.err("File not found - " + upperCase(spec) + "\r\n");
    reportCount(session, 0);
    return 1;
  }
  const bool showNames = hasWildcards(spec) || sources.size() > 1;
  int copied = 0;
  for (const Source& source : sources) {
    session.checkBreak();
    try {
      std::unique_ptr<Sink> sink;
      if (target.kind == TargetKind::kDevice) {
        sink = deviceSink(session, target.device);
      } else {
        if (source.device != Device::kNone && target.kind != TargetKind::kFile) {
          throw DosError(DosErrc::kAccessDenied, "File cannot be copied onto itself");
        }
        const DosPath finalFile = destinationFor(target, source.name);
        if (source.device == Device::kNone && session.files.sameFile(source.file, finalFile)) {
          throw DosError(DosErrc::kAccessDenied, "File cannot be copied onto itself");
        }
        sink = std::make_unique<FileSink>(session.files, finalFile);
      }
      if (showNames) session.out(source.shown + "\r\n");
      std::vector<CopiedPart> parts;
      pour(session, source, *sink, parts);
      sink->finish(request.verify && target.kind != TargetKind::kDevice, parts);
      ++copied;
    } catch (const DosError& e) {
      session.err(std::string(e.what()) + "\r\n");
      reportCount(session, copied);
      return 1;
    }
  }
  reportCount(session, copied);
  return 0;
}

}  // namespace

CopyRequest parseCopy(const Arguments& args) {
  CopyRequest request;
  for (const std::string& s : args.switches) {
    const std::string u = upperCase(s);
    if (u == "V") {
      request.verify = true;
    } else if (u != "A" && u != "B" && u != "Y" && u != "-Y") {
      request.error = "Invalid switch - /" + s;
      return request;
    }
  }
  // Words split again at "+": "A+B" and "A + B" are the same sources.
  std::vector<std::string> tokens;
  for (const std::string& word : args.words) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= word.size(); ++i) {
      if (i < word.size() && !isJoin(word[i])) continue;
      if (i > start) tokens.push_back(word.substr(start, i - start));
      if (i < word.size()) tokens.emplace_back("+");
      start = i + 1;
    }
  }
  std::size_t i = 0;
  while (i < tokens.size() && tokens[i] == "+") ++i;
  if (i >= tokens.size()) {
    request.error = "Required parameter missing";
    return request;
  }
  request.sources.push_back(tokens[i++]);
  while (i < tokens.size() && tokens[i] == "+") {
    while (i < tokens.size() && tokens[i] == "+") ++i;
    if (i < tokens.size()) {
      request.sources.push_back(tokens[i++]);
      request.joined = true;
    }
  }
  if (i < tokens.size()) request.target = tokens[i++];
  if (i < tokens.size()) request.error = "Too many parameters - " + tokens[i];
  return request;
}

int cmdCopy(DosSession& session, const CommandArgs& args) {
  const CopyRequest request = parseCopy(args.parsed);
  if (!request.error.empty()) {
    session.err(request.error + "\r\n");
    return 1;
  }
  const FileSystem::CommandScope scope(session.files);
  try {
    const Target target = resolveTarget(session.files, request.target);
    const std::string& first = request.sources.front();
    bool many = hasWildcards(first);
    if (!many && deviceOf(first) == Device::kNone && !unusableName(first)) {
      many = resolvePattern(session.files, first).namesFolder;
    }
    if (request.joined || (target.kind == TargetKind::kFile && many)) {
      return copyJoined(session, request, target);
    }
    return copySeparately(session, request, target);
  } catch (const DosError& e) {
    session.err(std::string(e.what()) + "\r\n");
    reportCount(session, 0);
    return 1;
  }
}

}  // namespace vex::dos::builtins
