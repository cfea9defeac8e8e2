// A scratch drive C: holding only the shell's three settings files, for the settings fuzzers.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vex::fuzz {

namespace fs = std::filesystem;

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// One scratch folder per process, removed at exit.
struct Scratch {
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "vex-fuzz-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) fail("no scratch folder");
    path = templ;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

inline const fs::path& scratch() {
  static const Scratch folder;
  return folder.path;
}

inline void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A fresh drive C: holding only the three settings files.
inline fs::path freshDrive(const std::string& setup, const std::string& setpath,
                           const std::string& password) {
  const fs::path c = scratch() / "C";
  std::error_code ec;
  fs::remove_all(c, ec);
  fs::create_directories(c / "VEX3");
  writeFile(c / "VEX3" / "SETUP.DAT", setup);
  writeFile(c / "VEX3" / "SETPATH.BAT", setpath);
  writeFile(c / "VEX3" / "PASSWORD.DAT", password);
  return c;
}

}  // namespace vex::fuzz
