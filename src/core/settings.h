// The options record and its three files in C:\VEX3: setup.dat (every option), setpath.bat
// (the PATH line for the launcher) and password.dat (the analyzer's user name).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/console.h"

namespace vex::core {

inline constexpr int kMaxFloppies = 10;

struct Settings {
  float securityLevel = 0;
  float screensaverKind = 0;
  float screensaverDelay = 0;
  std::string screensaverText;
  float screensaverSpeed = 0;
  float screensaverColor = 0;
  float analyzerSupport = 0;
  float verifyOnCopy = 0;
  float waitForKey = 0;
  std::string dirSortName;
  std::string dirSortLetter;
  std::string dirGroupSwitch;
  std::string dirOrderSwitch;
  std::string dirPageSwitch;
  std::string dirFormatSwitch;
  std::string dirCompressSwitch;
  float floppyCount = 0;
  // Entries 1..10; entry 0 is unused.
  std::array<std::string, kMaxFloppies + 1> floppyName{};
  std::array<std::string, kMaxFloppies + 1> floppyType{};
  std::array<float, kMaxFloppies + 1> floppySizeKb{};
  std::string pathSetting;
  std::string analyzerUser;
};

// The fixed two-entry tables, indexed by a flag rounded to a whole number.
struct FixedTables {
  std::array<std::string, 2> verifySwitchTable{"", "/V"};
  std::array<std::string, 2> screensaverKindNames{"Classic", "File"};
  std::array<std::string, 2> yesNoNames{"No", "Yes"};
};

// The entry of a two-entry table for a flag; a value outside 0..1 names itself plainly rather
// than reading past the table.
const std::string& tableEntry(const std::array<std::string, 2>& table, float flag);

inline constexpr const char* kSetupDat = "C:\\VEX3\\SETUP.DAT";
inline constexpr const char* kSetpathBat = "C:\\VEX3\\SETPATH.BAT";
inline constexpr const char* kPasswordDat = "C:\\VEX3\\PASSWORD.DAT";

// The number of drive records the files hold for a count: the count's whole part, at most 10.
int floppyRecords(float floppyCount);

// The restriction level at boot, before the shell runs (and for a plain DOS prompt): the
// first item of setup.dat read as the shell reads it; no file, no level.
dos::Restriction bootRestriction(const dos::FileSystem& files);

// Reads setup.dat, setpath.bat and (only with analyzer support exactly 1) password.dat.
void loadSettingsFiles(console::Console& con, Settings& settings);
// Reads setup.dat and setpath.bat only (the start-up reads password.dat later).
void loadSetupAndPath(console::Console& con, Settings& settings);
void loadPassword(console::Console& con, Settings& settings);
// Writes setup.dat and setpath.bat, each replaced whole.
void writeSettingsFiles(console::Console& con, const Settings& settings);

// The lines of the two files as they are written.
std::vector<std::string> setupDatLines(const Settings& settings);
std::string setpathLine(const Settings& settings);

}  // namespace vex::core
