#include "dos/fs/volume_label.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "dos/fs/attribute_store.h"

namespace vex::dos {

namespace {

std::string upperLabel(std::string_view label) {
  std::string out(label);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

bool validVolumeLabel(std::string_view label) {
  if (label.size() > kMaxVolumeLabelLength) return false;
  for (char c : label) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (std::string_view("*?/\\|.,;:+=[]()&^<>\"").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::string> volumeLabel(const FileSystem& files, char drive) {
  const auto content = files.label(drive);
  if (!content || content->empty() || !validVolumeLabel(*content)) return std::nullopt;
  return upperLabel(*content);
}

void setVolumeLabel(FileSystem& files, char drive, std::string_view label) {
  if (!validVolumeLabel(label)) throw DosError(DosErrc::kBadFileName);
  files.setLabel(drive, upperLabel(label));
}

std::uint32_t volumeSerial(const FileSystem& files, char drive) { return files.serial(drive); }

std::string volumeSerialText(const FileSystem& files, char drive) {
  const std::uint32_t serial = volumeSerial(files, drive);
  char text[16];
  std::snprintf(text, sizeof text, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                static_cast<unsigned>(serial & 0xFFFF));
  return text;
}

}  // namespace vex::dos
