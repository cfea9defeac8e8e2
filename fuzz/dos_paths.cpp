// DOS path resolution: whatever DOS name is asked for, from whatever current folder, no file
// that the file system opens or names lies outside the drive's folder. The drive holds
// links that leave it (to a folder, a file, nothing, up through ..), links that stay in it,
// and a loop.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "dos/fs/dos_error.h"
#include "dos/fs/file_system.h"

namespace {

namespace fs = std::filesystem;
using vex::dos::DosError;
using vex::dos::FileSystem;

[[noreturn]] void fail(const char* what, const std::string& name, const fs::path& host) {
  std::fprintf(stderr, "%s: DOS name \"%s\" gave %s\n", what, name.c_str(), host.c_str());
  std::abort();
}

void link(const fs::path& target, const fs::path& at) {
  if (::symlink(target.c_str(), at.c_str()) != 0) std::abort();
}

struct Fixture {
  Fixture() {
    std::string templ = (fs::temp_directory_path() / "vex-fuzz-paths-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) std::abort();
    base = fs::canonical(templ);
    const fs::path outside = base / "outside";
    drive = base / "C";
    fs::create_directories(outside / "deeper");
    std::ofstream(outside / "secret.txt") << "secret";
    fs::create_directories(drive / "SUB" / "DEEP");
    fs::create_directories(drive / "Mixed Case");
    std::ofstream(drive / "SUB" / "FILE.TXT") << "file";
    std::ofstream(drive / "ROOT.BAT") << "@ECHO OFF";
    link("../outside", drive / "OUT");
    link(outside, drive / "ABS");
    link("../outside/secret.txt", drive / "FILELINK");
    link("../outside/missing.txt", drive / "DANGLE");
    link("SUB/missing.txt", drive / "DANGLEIN");
    link("SUB", drive / "INSIDE");
    link("SUB/FILE.TXT", drive / "INFILE");
    link("../..", drive / "SUB" / "UP");
    link("../../outside", drive / "SUB" / "UP2");
    link("SUB/UP2", drive / "CHAIN");
    link(".", drive / "SUB" / "SELF");
    link("LOOP", drive / "LOOP");
    link("../C/SUB/../../outside/deeper", drive / "SUB" / "DEEP" / "BACK");
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  fs::path base;
  fs::path drive;
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

bool within(const fs::path& root, const fs::path& path) {
  auto p = path.begin();
  for (const auto& part : root) {
    if (p == path.end() || *p != part) return false;
    ++p;
  }
  return true;
}

// Where the host path really leads, links followed as far as they exist.
void checkInside(const char* what, const std::string& name, const fs::path& host) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(host, ec);
  if (ec) fail("unresolvable host path", name, host);
  if (!within(fixture().drive, real)) fail(what, name, real);
}

template <typename F>
void attempt(F&& f) {
  try {
    f();
  } catch (const DosError&) {
  }
}

// The host file a descriptor of the layer holds.
fs::path heldFile(int fd) { return fs::read_symlink(vex::dos::descriptorPath(fd)); }

// The host entry a found DOS path names, as its host spelling gives it.
std::optional<fs::path> spelledHost(const FileSystem& files, const vex::dos::DosPath& path) {
  const auto spelled = files.spelled(path);
  if (!spelled) return std::nullopt;
  fs::path host = files.hostRoot(path.drive);
  for (const auto& part : spelled->parts) host /= part;
  return host;
}

void probe(FileSystem& files, const std::string& name) {
  attempt([&] {
    const vex::dos::DosPath path = files.absolute(name);
    attempt([&] {
      if (auto host = spelledHost(files, path)) checkInside("spelled", name, *host);
    });
    attempt(
        [&] { checkInside("openForReading", name, heldFile(files.openForReading(path).get())); });
    attempt([&] {
      // A new file is made aside and never put in place: nothing is created.
      const vex::dos::NewContent content = files.writeFile(path);
      checkInside("writeFile", name, heldFile(content.fd()).parent_path());
    });
  });
  attempt([&] {
    const vex::dos::DosPath base = files.absolute(name);
    for (const auto& entry : files.list(name, true)) {
      if (entry.directory) continue;
      vex::dos::DosPath file =
          vex::dos::hasWildcards(base.name()) || !files.isFolder(name) ? base.parent() : base;
      file.parts.push_back(entry.name);
      attempt([&] { checkInside("list", name, heldFile(files.openForReading(file).get())); });
    }
  });
  attempt([&] {
    for (const auto& entry : files.deletedFiles(name)) {
      checkInside("deletedFiles", name, files.hostRoot(entry.drive) / entry.folder);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  FileSystem files;
  files.mount('C', fixture().drive);
  files.setCurrentDrive('C');
  // A few moves of the current folder, each followed by lookups from there.
  for (int i = 0; i < 4 && in.remaining_bytes() > 0; ++i) {
    const std::string folder = in.ConsumeRandomLengthString(64);
    attempt([&] { files.changeDirectory(folder); });
    attempt([&] {
      const auto here = spelledHost(files, files.absolute(""));
      if (!here) fail("the current folder is not found", folder, fixture().drive);
      checkInside("current folder", folder, *here);
    });
    probe(files, in.ConsumeRandomLengthString(64));
  }
  return 0;
}
