#include "core/settings.h"

#include <unistd.h>

#include <cerrno>

#include <cmath>
#include <fstream>

namespace vex::core {

using console::Item;

const std::string& tableEntry(const std::array<std::string, 2>& table, float flag) {
  double index = console::roundHalfEven(flag);
  static const std::string kNone;
  if (index == 0) return table[0];
  if (index == 1) return table[1];
  return kNone;
}

int floppyRecords(float floppyCount) {
  if (!(floppyCount >= 1)) return 0;
  return static_cast<int>(std::min<float>(std::floor(floppyCount), kMaxFloppies));
}

dos::Restriction bootRestriction(const dos::FileSystem& files) {
  // The first line is all that is read; a larger or odd file cannot hold up the boot.
  constexpr std::size_t kFirstLineBound = 4096;
  std::string head;
  try {
    const dos::UniqueFd in = files.openForReading(kSetupDat);
    head.resize(kFirstLineBound);
    std::size_t got = 0;
    while (got < head.size()) {
      const ssize_t n = ::read(in.get(), head.data() + got, head.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    head.resize(got);
  } catch (const dos::DosError&) {
    return dos::Restriction();
  }
  const std::size_t end = head.find_first_of("\r\n");
  if (end != std::string::npos) head.resize(end);
  const std::optional<float> level = console::ItemReader(head).nextNumber();
  return dos::Restriction(level.value_or(0));
}

void loadSetupAndPath(console::Console& con, Settings& s) {
  con.openForInput(kSetupDat);
  s.securityLevel = con.readItemNumber();
  // In force for every DOS command from here on, whatever route it takes.
  con.files().setRestriction(dos::Restriction(s.securityLevel));
  s.screensaverKind = con.readItemNumber();
  s.screensaverDelay = con.readItemNumber();
  s.screensaverText = con.readItemText();
  s.screensaverSpeed = con.readItemNumber();
  s.screensaverColor = con.readItemNumber();
  s.analyzerSupport = con.readItemNumber();
  s.verifyOnCopy = con.readItemNumber();
  s.waitForKey = con.readItemNumber();
  s.dirSortName = con.readItemText();
  s.dirSortLetter = con.readItemText();
  s.dirGroupSwitch = con.readItemText();
  s.dirOrderSwitch = con.readItemText();
  s.dirPageSwitch = con.readItemText();
  s.dirFormatSwitch = con.readItemText();
  s.dirCompressSwitch = con.readItemText();
  s.floppyCount = con.readItemNumber();
  int drives = floppyRecords(s.floppyCount);
  for (int i = 1; i <= drives; ++i) {
    s.floppyName[i] = con.readItemText();
    s.floppyType[i] = con.readItemText();
    s.floppySizeKb[i] = con.readItemNumber();
  }
  con.closeAll();

  con.openForInput(kSetpathBat);
  std::string line = con.readItemText();
  con.closeAll();
  if (line == "REM NOTHING") {
    s.pathSetting = "USEDOSPATH";
  } else {
    if (line.size() < 5) throw console::RuntimeError("Illegal function call");
    s.pathSetting = line.substr(5);
  }
}

void loadPassword(console::Console& con, Settings& s) {
  con.openForInput(kPasswordDat);
  s.analyzerUser = con.readItemText();
  con.closeAll();
}

void loadSettingsFiles(console::Console& con, Settings& s) {
  loadSetupAndPath(con, s);
  if (s.analyzerSupport == 1) loadPassword(con, s);
}

// A double quote cannot stand inside a quoted item: it would end the item early and shift
// every later one. It is written as the nearest character that reads back whole.
static std::string quotable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '"') c = '\'';
  }
  return out;
}

std::vector<std::string> setupDatLines(const Settings& s) {
  using console::writeForm;
  std::vector<std::string> lines = {
      writeForm({s.securityLevel}),
      writeForm({s.screensaverKind}),
      writeForm({s.screensaverDelay, quotable(s.screensaverText), s.screensaverSpeed,
                 s.screensaverColor}),
      writeForm({s.analyzerSupport}),
      writeForm({s.verifyOnCopy}),
      writeForm({s.waitForKey}),
      writeForm({quotable(s.dirSortName), quotable(s.dirSortLetter), quotable(s.dirGroupSwitch),
                 quotable(s.dirOrderSwitch)}),
      writeForm({quotable(s.dirPageSwitch)}),
      writeForm({quotable(s.dirFormatSwitch), quotable(s.dirCompressSwitch)}),
      writeForm({s.floppyCount}),
  };
  int drives = floppyRecords(s.floppyCount);
  for (int i = 1; i <= drives; ++i) {
    lines.push_back(writeForm({quotable(s.floppyName[i])}));
    lines.push_back(writeForm({quotable(s.floppyType[i])}));
    lines.push_back(writeForm({s.floppySizeKb[i]}));
  }
  return lines;
}

std::string setpathLine(const Settings& s) {
  return s.pathSetting == "USEDOSPATH" ? "REM NOTHING" : "PATH=" + s.pathSetting;
}

void writeSettingsFiles(console::Console& con, const Settings& s) {
  con.writeFileAtomically(kSetupDat, setupDatLines(s));
  con.writeFileAtomically(kSetpathBat, {setpathLine(s)});
}

}  // namespace vex::core
