// An image file held open for one drive: locked so that a second vex on the same image is
// refused, read and written at byte offsets, and synced between the phases of a write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace vex::dos::fat {

class ImageFile {
 public:
  enum class Mode { kReadWrite, kReadOnly, kAsTheFileAllows };

  // Throws DosError: kNotReady when the file cannot be opened, kAccessDenied when another
  // process holds it.
  ImageFile(const std::filesystem::path& path, Mode mode, char drive);
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  bool readOnly() const { return readOnly_; }
  std::uint64_t size() const { return size_; }
  char drive() const { return drive_; }

  // The whole range or a DosError ("General failure reading drive A").
  void read(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // A DosError ("Write protect error writing drive A") on a read-only image.
  void write(std::uint64_t offset, std::span<const std::uint8_t> data);
  void sync();
  // Grows or shrinks the file (formatting a new image to a size).
  void resize(std::uint64_t bytes);

 private:
  int fd_ = -1;
  bool readOnly_ = false;
  std::uint64_t size_ = 0;
  char drive_ = 'A';
};

}  // namespace vex::dos::fat
