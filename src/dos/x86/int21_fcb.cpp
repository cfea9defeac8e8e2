// INT 21h FCB basics: parsing a name into an FCB, open, create, close, sequential read and
// write through the DTA, delete, and find first/next; over the same handles and listings
// as the handle services. Extended FCBs (FFh first) are taken by their normal part.
#include <algorithm>
#include <string>

#include "dos/x86/dos_files.h"
#include "dos/x86/loader.h"
#include "dos/x86/services.h"

namespace vex::dos::x86 {

namespace {

constexpr std::uint32_t kCurrentBlock = 0x0C, kRecordSize = 0x0E, kFileSize = 0x10, kDate = 0x14,
                        kTime = 0x16, kHandle = 0x18, kCurrentRecord = 0x20;
constexpr std::uint8_t kOk = 0x00, kFailed = 0xFF;

// The FCB's normal part, behind an extended FCB's header.
std::uint32_t fcbAt(Machine& m, Registers& r) {
  const std::uint32_t fcb = at(r.ds, r.dx);
  return m.memory.byte(fcb) == 0xFF ? fcb + 7 : fcb;
}

std::string field(Machine& m, std::uint32_t at, std::size_t width) {
  std::string text = m.memory.read(at, width);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// "C:NAME.EXT" from the drive byte, name and extension.
std::string fcbName(Machine& m, std::uint32_t fcb) {
  const std::uint8_t drive = m.memory.byte(fcb);
  std::string name;
  if (drive != 0) name = std::string(1, static_cast<char>('A' + drive - 1)) + ":";
  name += field(m, fcb + 1, 8);
  const std::string extension = field(m, fcb + 9, 3);
  if (!extension.empty()) name += "." + extension;
  return name;
}

void opened(Machine& m, std::uint32_t fcb, int handle) {
  m.memory.setWord(fcb + kHandle, static_cast<std::uint16_t>(handle));
  m.memory.setWord(fcb + kCurrentBlock, 0);
  m.memory.setWord(fcb + kRecordSize, 128);
  m.memory.setByte(fcb + kCurrentRecord, 0);
  const std::uint32_t size = m.files->seek(handle, 2, 0);
  m.files->seek(handle, 0, 0);
  m.memory.setWord(fcb + kFileSize, static_cast<std::uint16_t>(size));
  m.memory.setWord(fcb + kFileSize + 2, static_cast<std::uint16_t>(size >> 16));
  const auto [date, time] = m.files->fileTime(handle);
  m.memory.setWord(fcb + kDate, date);
  m.memory.setWord(fcb + kTime, time);
  if (m.memory.byte(fcb) == 0) {
    m.memory.setByte(fcb, static_cast<std::uint8_t>(m.files->currentDrive() - 'A' + 1));
  }
}

void open(Machine& m, Registers& r) {  // 0Fh
  const std::uint32_t fcb = fcbAt(m, r);
  const std::string name = fcbName(m, fcb);
  int handle = -1;
  try {
    handle = m.files->open(name, 2, m.process().psp);
  } catch (const DosError&) {
    try {
      handle = m.files->open(name, 0, m.process().psp);
    } catch (const DosError&) {
      r.setAl(kFailed);
      return;
    }
  }
  opened(m, fcb, handle);
  r.setAl(kOk);
}

void create(Machine& m, Registers& r) {  // 16h
  const std::uint32_t fcb = fcbAt(m, r);
  try {
    opened(m, fcb, m.files->create(fcbName(m, fcb), 0, m.process().psp, false));
    r.setAl(kOk);
  } catch (const DosError&) {
    r.setAl(kFailed);
  }
}

void close(Machine& m, Registers& r) {  // 10h
  try {
    m.files->close(m.memory.word(fcbAt(m, r) + kHandle));
    r.setAl(kOk);
  } catch (const DosError&) {
    r.setAl(kFailed);
  }
}

// The record the FCB stands at, as a byte position, and a step to the next record.
std::uint32_t position(Machine& m, std::uint32_t fcb) {
  const std::uint32_t record =
      m.memory.word(fcb + kCurrentBlock) * 128u + m.memory.byte(fcb + kCurrentRecord);
  return record * m.memory.word(fcb + kRecordSize);
}
void advance(Machine& m, std::uint32_t fcb) {
  const std::uint8_t record = static_cast<std::uint8_t>(m.memory.byte(fcb + kCurrentRecord) + 1);
  if (record == 128) {
    m.memory.setByte(fcb + kCurrentRecord, 0);
    m.memory.setWord(fcb + kCurrentBlock,
                     static_cast<std::uint16_t>(m.memory.word(fcb + kCurrentBlock) + 1));
  } else {
    m.memory.setByte(fcb + kCurrentRecord, record);
  }
}

void readSequential(Machine& m, Registers& r) {  // 14h
  const std::uint32_t fcb = fcbAt(m, r);
  const int handle = m.memory.word(fcb + kHandle);
  const std::uint16_t size = std::max<std::uint16_t>(m.memory.word(fcb + kRecordSize), 1);
  try {
    m.files->seek(handle, 0, static_cast<std::int32_t>(position(m, fcb)));
    std::string bytes = m.files->read(handle, size);
    if (bytes.empty()) {
      r.setAl(1);
      return;
    }
    const bool partial = bytes.size() < size;
    bytes.resize(size, '\0');
    m.memory.write(m.process().dta, bytes);
    advance(m, fcb);
    r.setAl(partial ? 3 : 0);
  } catch (const DosError&) {
    r.setAl(1);
  }
}

void writeSequential(Machine& m, Registers& r) {  // 15h
  const std::uint32_t fcb = fcbAt(m, r);
  const int handle = m.memory.word(fcb + kHandle);
  const std::uint16_t size = std::max<std::uint16_t>(m.memory.word(fcb + kRecordSize), 1);
  try {
    m.files->seek(handle, 0, static_cast<std::int32_t>(position(m, fcb)));
    m.files->write(handle, m.memory.read(m.process().dta, size));
    const std::uint32_t end = position(m, fcb) + size;
    const std::uint32_t known =
        m.memory.word(fcb + kFileSize) |
        (static_cast<std::uint32_t>(m.memory.word(fcb + kFileSize + 2)) << 16);
    if (end > known) {
      m.memory.setWord(fcb + kFileSize, static_cast<std::uint16_t>(end));
      m.memory.setWord(fcb + kFileSize + 2, static_cast<std::uint16_t>(end >> 16));
    }
    advance(m, fcb);
    r.setAl(0);
  } catch (const DosError&) {
    r.setAl(1);
  }
}

void remove(Machine& m, Registers& r) {  // 13h
  const std::string pattern = fcbName(m, fcbAt(m, r));
  bool any = false;
  try {
    const std::string folder = m.files->absolute(pattern);
    const std::string prefix = folder.substr(0, folder.find_last_of('\\') + 1);
    for (const DosFiles::Found& f : m.files->find(pattern, 0)) {
      m.files->remove(prefix + f.name);
      any = true;
    }
  } catch (const DosError&) {
    r.setAl(kFailed);
    return;
  }
  r.setAl(any ? kOk : kFailed);
}

// Find first/next: the match as a drive byte and a directory entry in the DTA; the search
// is kept in the FCB's block and record size fields.
void showFound(Machine& m, const DosFiles::Found& f, std::uint8_t drive) {
  const std::uint32_t dta = m.process().dta;
  for (std::uint32_t i = 0; i < 33; ++i) m.memory.setByte(dta + i, 0);
  m.memory.setByte(dta, drive);
  const std::size_t dot = f.name.find('.');
  std::string name = f.name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : f.name.substr(dot + 1);
  name.resize(8, ' ');
  extension.resize(3, ' ');
  m.memory.write(dta + 1, name.substr(0, 8) + extension.substr(0, 3));
  m.memory.setByte(dta + 12, f.attributes);
  m.memory.setWord(dta + 23, f.time);
  m.memory.setWord(dta + 25, f.date);
  m.memory.setWord(dta + 29, static_cast<std::uint16_t>(f.size));
  m.memory.setWord(dta + 31, static_cast<std::uint16_t>(f.size >> 16));
}

void findNext(Machine& m, Registers& r) {  // 12h
  const std::uint32_t fcb = fcbAt(m, r);
  const std::uint16_t slot = m.memory.word(fcb + kCurrentBlock);
  const std::uint16_t index = m.memory.word(fcb + kRecordSize);
  if (slot >= m.searches.size() || index >= m.searches[slot].size()) {
    r.setAl(kFailed);
    return;
  }
  const std::uint8_t drive = m.memory.byte(fcb) != 0
                                 ? m.memory.byte(fcb)
                                 : static_cast<std::uint8_t>(m.files->currentDrive() - 'A' + 1);
  showFound(m, m.searches[slot][index], drive);
  m.memory.setWord(fcb + kRecordSize, static_cast<std::uint16_t>(index + 1));
  r.setAl(kOk);
}

void findFirst(Machine& m, Registers& r) {  // 11h
  const std::uint32_t fcb = fcbAt(m, r);
  const std::uint8_t attributes =
      m.memory.byte(at(r.ds, r.dx)) == 0xFF ? m.memory.byte(at(r.ds, r.dx) + 6) : std::uint8_t{0};
  std::vector<DosFiles::Found> found;
  try {
    found = m.files->find(fcbName(m, fcb), attributes);
  } catch (const DosError&) {
  }
  if (found.empty()) {
    r.setAl(kFailed);
    return;
  }
  m.memory.setWord(fcb + kCurrentBlock, static_cast<std::uint16_t>(m.keepSearch(std::move(found))));
  m.memory.setWord(fcb + kRecordSize, 0);
  findNext(m, r);
}

void parseName(Machine& m, Registers& r) {  // 29h
  const std::uint32_t from = at(r.ds, r.si);
  const std::string text = m.memory.readString(from, 128);
  const FcbParse parsed = parseFcbName(text, m.memory, at(r.es, r.di), r.al());
  r.si = static_cast<std::uint16_t>(r.si + parsed.consumed);
  r.setAl(parsed.badDrive ? 0xFF : parsed.wildcards ? 1 : 0);
}

}  // namespace

void addFcbServices(ServiceTable& t) {
  t[0x0F] = open;
  t[0x10] = close;
  t[0x11] = findFirst;
  t[0x12] = findNext;
  t[0x13] = remove;
  t[0x14] = readSequential;
  t[0x15] = writeSequential;
  t[0x16] = create;
  t[0x29] = parseName;
}

}  // namespace vex::dos::x86
