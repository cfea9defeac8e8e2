// INT 21h folders and drives: make, remove and change a folder, the current folder, the
// current drive, and the free space of a drive.
#include <algorithm>

#include "dos/x86/dos_files.h"
#include "dos/x86/services.h"

namespace vex::dos::x86 {

namespace {

std::string nameAt(Machine& m, Registers& r) { return m.memory.readString(at(r.ds, r.dx), 128); }

void makeFolder(Machine& m, Registers& r) {  // 39h
  m.files->makeDirectory(nameAt(m, r));
  r.succeed();
}
void removeFolder(Machine& m, Registers& r) {  // 3Ah
  m.files->removeDirectory(nameAt(m, r));
  r.succeed();
}
void changeFolder(Machine& m, Registers& r) {  // 3Bh
  m.files->changeDirectory(nameAt(m, r));
  r.succeed();
}

void currentFolder(Machine& m, Registers& r) {  // 47h
  const char drive = r.dl() == 0 ? m.files->currentDrive() : static_cast<char>('A' + r.dl() - 1);
  if (r.dl() > 26 || !m.files->driveMounted(drive)) {
    r.fail(dos_error::kInvalidDrive);
    return;
  }
  std::string folder = m.files->currentFolder(drive).substr(0, 63);
  folder.push_back('\0');
  m.memory.write(at(r.ds, r.si), folder);
  r.ax = 0x0100;
  r.succeed();
}

void selectDrive(Machine& m, Registers& r) {  // 0Eh
  const char drive = static_cast<char>('A' + r.dl());
  if (r.dl() < 26 && m.files->driveMounted(drive)) m.files->setCurrentDrive(drive);
  r.setAl(26);
}

void currentDrive(Machine& m, Registers& r) {  // 19h
  r.setAl(static_cast<std::uint8_t>(m.files->currentDrive() - 'A'));
}

// Free space in 32K clusters, at most the 65535 clusters that the call can tell.
void freeSpace(Machine& m, Registers& r) {  // 36h
  const char drive = r.dl() == 0 ? m.files->currentDrive() : static_cast<char>('A' + r.dl() - 1);
  if (r.dl() > 26 || !m.files->driveMounted(drive)) {
    r.ax = 0xFFFF;
    return;
  }
  constexpr std::uint64_t kCluster = 64 * 512;
  const auto [available, capacity] = m.files->space(drive);
  r.ax = 64;   // sectors per cluster
  r.cx = 512;  // bytes per sector
  r.bx = static_cast<std::uint16_t>(std::min<std::uint64_t>(available / kCluster, 0xFFFF));
  r.dx = static_cast<std::uint16_t>(std::min<std::uint64_t>(capacity / kCluster, 0xFFFF));
}

}  // namespace

void addDirectoryServices(ServiceTable& t) {
  t[0x0E] = selectDrive;
  t[0x19] = currentDrive;
  t[0x36] = freeSpace;
  t[0x39] = makeFolder;
  t[0x3A] = removeFolder;
  t[0x3B] = changeFolder;
  t[0x47] = currentFolder;
}

}  // namespace vex::dos::x86
