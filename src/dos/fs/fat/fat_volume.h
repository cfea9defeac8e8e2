// A FAT12/FAT16 volume in an image file, as a drive's engine: every operation takes a DOS
// path from the volume's root ("\DOS\EDIT.COM"; . and .. folded) and throws DosError.
// Changes are held back and written in order by flush(): file data first, then the FAT,
// then directory entries, and clusters freed only after the entries that held them are
// gone, so a process killed at any moment leaves at most lost clusters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/fs/fat/boot_sector.h"
#include "dos/fs/fat/dir_entry.h"
#include "dos/fs/fat/fat_table.h"
#include "dos/fs/fat/image_file.h"

namespace vex::dos::fat {

struct FatFileInfo {
  std::string name;  // the DOS name, "README.TXT"
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;
  std::int64_t modified = 0;  // host time
  std::uint16_t firstCluster = 0;
  bool directory() const { return (attributes & kAttrDirectory) != 0; }
};

struct FreeSpace {
  std::uint32_t bytesPerCluster = 0;
  std::uint32_t totalClusters = 0;
  std::uint32_t freeClusters = 0;
  std::uint64_t totalBytes() const { return std::uint64_t(totalClusters) * bytesPerCluster; }
  std::uint64_t freeBytes() const { return std::uint64_t(freeClusters) * bytesPerCluster; }
};

// A folder's slots: the root's fixed region or a subfolder's clusters.
struct DirRef {
  std::uint16_t firstCluster = 0;      // 0 for the root
  std::vector<std::uint64_t> extents;  // byte offsets, each extentBytes long
  std::uint32_t extentBytes = 0;
  std::size_t slotCount() const { return extents.size() * (extentBytes / kDirEntryBytes); }
  std::uint64_t slotOffset(std::size_t slot) const {
    std::size_t perExtent = extentBytes / kDirEntryBytes;
    return extents[slot / perExtent] + (slot % perExtent) * kDirEntryBytes;
  }
};

// An entry found in a folder, with the slots its long-name parts take before it.
struct FoundEntry {
  FatDirEntry entry;
  std::size_t slot = 0;
  std::size_t firstSlot = 0;
};

class FatVolume {
 public:
  using Clock = std::function<std::int64_t()>;

  // Mounts the image; throws DosError for a missing, locked, truncated or unusable image.
  FatVolume(const std::filesystem::path& image, ImageFile::Mode mode, char drive, Clock clock = {});
  // Mounts an image file already open (formatting hands its file over).
  FatVolume(std::unique_ptr<ImageFile> image, Clock clock = {});
  ~FatVolume();  // flushes; failures then are lost, so commands flush themselves

  char drive() const { return image_->drive(); }
  bool readOnly() const { return image_->readOnly(); }
  const BootSector& bootSector() const { return boot_; }
  const Layout& layout() const { return layout_; }

  std::optional<FatFileInfo> stat(std::string_view path) const;
  // The entries of a folder without . and .. and without the volume label.
  std::vector<FatFileInfo> list(std::string_view folder) const;
  std::vector<std::uint8_t> readFile(std::string_view path) const;

  // Creates or replaces a file; the parent must exist.
  void writeFile(std::string_view path, std::span<const std::uint8_t> data);
  void appendFile(std::string_view path, std::span<const std::uint8_t> data);
  void deleteFile(std::string_view path);
  // The file's clusters overwritten with zeros where they lie, and synced (before a delete
  // that must leave nothing behind). Read-only files are refused as a delete would be.
  void overwriteWithZeros(std::string_view path);
  // Renames within a folder, or moves a file to another folder of the volume.
  void rename(std::string_view from, std::string_view to);
  void makeFolder(std::string_view path);
  void removeFolder(std::string_view path);
  // Read-only, hidden, system and archive; the folder bit stays as it is.
  void setAttributes(std::string_view path, std::uint8_t attributes);
  void setModified(std::string_view path, std::int64_t hostTime);

  // The root's label entry, else the boot sector's; nullopt for none.
  std::optional<std::string> label() const;
  // Both places; an empty label removes it. kBadFileName for a label that cannot be held.
  void setLabel(std::string_view label);
  std::uint32_t serial() const { return boot_.serial; }
  void setSerial(std::uint32_t serial);
  FreeSpace freeSpace() const;

  // Formats the image in place and mounts the new volume; changes not yet flushed are
  // dropped with the old one.
  void format(const struct FormatOptions& options);
  // Makes this image a sector-by-sector copy of source's (flushed first by the caller) and
  // mounts it; held-back changes are dropped. See copyImage for the refusals.
  void copyDiskFrom(const FatVolume& source);

  // Writes what the last operations changed, in the safe order. Called at the end of every
  // command (and partway through long writes).
  void flush();

  // For the checker and the tools built on the volume.
  const FatTable& fat() const { return fat_; }
  // Clusters freed by changes not yet flushed: free as soon as their entries are written.
  const std::vector<std::uint32_t>& pendingFree() const { return pendingFree_; }
  DirRef rootDir() const;
  // A subfolder's slots; nullopt when its chain is damaged.
  std::optional<DirRef> subDir(std::uint16_t firstCluster) const;
  std::vector<FoundEntry> entries(const DirRef& dir) const;
  void readBytes(std::uint64_t offset, std::span<std::uint8_t> out) const;
  // Changes made by the mender go through the same ordered writes.
  void setFatEntry(std::uint32_t cluster, std::uint32_t value) { fat_.set(cluster, value); }
  void writeSlot(const DirRef& dir, std::size_t slot, const FatDirEntry& entry);
  void writeData(std::uint64_t offset, std::span<const std::uint8_t> data);
  std::optional<std::uint32_t> allocateCluster();
  void addEntry(const DirRef& dir, const FatDirEntry& entry);
  void clearDamage() {
    damaged_ = false;
    checked_ = true;
  }

 private:
  struct Snapshot {
    FatTable fat;
    std::map<std::uint64_t, std::vector<std::uint8_t>> dirty;
    std::vector<std::uint32_t> pendingFree;
  };
  struct Resolved {
    DirRef parent;
    ShortName name{};
    std::optional<FoundEntry> found;
  };

  void mount();
  std::int64_t now() const;
  // Runs a change; on any failure the held-back changes go back to where they were.
  template <class F>
  void change(F&& f);
  // Read-only images refuse, and so does a damaged one: the first change after mounting
  // checks the whole volume first.
  void requireWritable();
  [[noreturn]] void damaged() const;

  std::vector<std::string> splitPath(std::string_view path) const;
  DirRef dirOf(const std::vector<std::string>& parts) const;  // kPathNotFound
  std::optional<FoundEntry> findIn(const DirRef& dir, const ShortName& name) const;
  Resolved resolve(std::string_view path) const;  // the parent must exist
  std::vector<std::uint32_t> chainOf(const FatDirEntry& entry) const;

  // A folder's slots as they stand, held back changes included; kept up to date by writeSlot.
  const std::vector<std::uint8_t>& dirBytes(const DirRef& dir) const;
  std::array<std::uint8_t, kDirEntryBytes> readSlot(const DirRef& dir, std::size_t slot) const;
  void markDeleted(const DirRef& dir, const FoundEntry& found);
  std::size_t freeSlot(DirRef& dir);  // grows a subfolder by a cluster when full
  void placeEntry(const DirRef& dir, std::size_t slot, const FatDirEntry& entry);
  std::vector<std::uint32_t> allocateChain(std::size_t clusters);
  std::vector<std::uint32_t> writeChain(std::span<const std::uint8_t> data);
  void writeFileData(const Resolved& at, std::span<const std::uint8_t> data);
  void writeBootFields();
  void flushFat();

  std::unique_ptr<ImageFile> image_;
  Clock clock_;
  BootSector boot_;
  Layout layout_;
  FatTable fat_;
  std::vector<std::uint8_t> diskFat_;
  std::map<std::uint64_t, std::vector<std::uint8_t>> dirty_;  // sectors held back
  std::vector<std::uint32_t> pendingFree_;
  mutable std::map<std::uint64_t, std::vector<std::uint8_t>> dirCache_;  // by first extent
  bool dataWritten_ = false;
  std::uint32_t allocHint_ = 2;
  mutable bool damaged_ = false;
  bool checked_ = false;
  std::optional<Snapshot>* snapshot_ = nullptr;
};

}  // namespace vex::dos::fat
