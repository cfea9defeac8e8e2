// The settings loader on arbitrary setup.dat, setpath.bat and password.dat bytes. Loading
// either works or makes the shell's error stop, and what a load gives, saved and loaded
// again, settles after one save.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "settings_drive.h"
#include "core/settings.h"
#include "machine/clock.h"
#include "machine/headless.h"
#include "machine/random.h"
#include "machine/screen.h"

namespace {

namespace fs = std::filesystem;
using vex::core::Settings;

using vex::fuzz::fail;
using vex::fuzz::freshDrive;

struct Machine {
  explicit Machine(const fs::path& c)
      : keyboard({}, nullptr),
        clock(vex::machine::ClockTime{2003, 12, 24, 18, 5, 42}),
        console([&]() -> vex::console::Console {
          files.mount('C', c);
          files.setCurrentDrive('C');
          return vex::console::Console(vex::console::ConsoleDevices{
              screen, keyboard, clock, random, files, [](std::string_view) {}});
        }()) {}

  vex::machine::Screen screen;
  vex::machine::HeadlessKeyboard keyboard;
  vex::machine::Clock clock;
  vex::machine::Random random;
  vex::dos::FileSystem files;
  vex::console::Console console;
};

bool allFinite(const Settings& s) {
  const float values[] = {s.securityLevel,    s.screensaverKind,  s.screensaverDelay,
                          s.screensaverSpeed, s.screensaverColor, s.analyzerSupport,
                          s.verifyOnCopy,     s.waitForKey,       s.floppyCount};
  for (float v : values) {
    if (!std::isfinite(v)) return false;
  }
  for (float v : s.floppySizeKb) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

bool sameSettings(const Settings& a, const Settings& b) {
  if (a.securityLevel != b.securityLevel || a.screensaverKind != b.screensaverKind ||
      a.screensaverDelay != b.screensaverDelay || a.screensaverText != b.screensaverText ||
      a.screensaverSpeed != b.screensaverSpeed || a.screensaverColor != b.screensaverColor ||
      a.analyzerSupport != b.analyzerSupport || a.verifyOnCopy != b.verifyOnCopy ||
      a.waitForKey != b.waitForKey || a.dirSortName != b.dirSortName ||
      a.dirSortLetter != b.dirSortLetter || a.dirGroupSwitch != b.dirGroupSwitch ||
      a.dirOrderSwitch != b.dirOrderSwitch || a.dirPageSwitch != b.dirPageSwitch ||
      a.dirFormatSwitch != b.dirFormatSwitch || a.dirCompressSwitch != b.dirCompressSwitch ||
      a.floppyCount != b.floppyCount || a.pathSetting != b.pathSetting) {
    return false;
  }
  for (int i = 1; i <= vex::core::floppyRecords(a.floppyCount); ++i) {
    if (a.floppyName[i] != b.floppyName[i] || a.floppyType[i] != b.floppyType[i] ||
        a.floppySizeKb[i] != b.floppySizeKb[i]) {
      return false;
    }
  }
  return true;
}

// Loads; false after an error stop's cause.
bool load(vex::console::Console& con, Settings& s) {
  try {
    vex::core::loadSettingsFiles(con, s);
    return true;
  } catch (const vex::console::RuntimeError&) {
    return false;
  }
}

void checkSaveAndLoad(const fs::path& c) {
  Machine m(c);
  Settings first;
  if (!load(m.console, first)) return;
  if (!allFinite(first)) return;  // too large for a single: the number form shows no digits
  vex::core::writeSettingsFiles(m.console, first);
  Settings second;
  if (!load(m.console, second)) fail("saved settings do not load");
  vex::core::writeSettingsFiles(m.console, second);
  Settings third;
  if (!load(m.console, third)) fail("settings saved twice do not load");
  if (!sameSettings(second, third)) fail("settings change with every save");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string setup = in.ConsumeRandomLengthString(1024);
  const std::string setpath = in.ConsumeRandomLengthString(256);
  const std::string password = in.ConsumeRandomLengthString(256);
  checkSaveAndLoad(freshDrive(setup, setpath, password));
  return 0;
}
