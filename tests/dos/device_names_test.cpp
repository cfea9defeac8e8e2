// DOS device names in every folder and with any extension, and a name typed with a trailing
// dot naming the file without it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/file_command_fixture.h"

namespace vex::dos::testing {
namespace {

class DeviceNames : public FileCommandFixture {
 protected:
  DeviceNames() {
    write("A.TXT", "alpha");
    fs::create_directories(host("SUB"));
  }
};

TEST_F(DeviceNames, PortsAndTheClockAreDevicesNotFiles) {
  const char* lines[] = {
      "ECHO x > AUX",       "ECHO x > COM1",           "ECHO x > SUB\\COM4.TXT",
      "ECHO x > CLOCK$",    "COPY A.TXT COM2",         "COPY A.TXT SUB\\AUX.DAT",
      "ECHO x >> COM3.LOG", "TYPE A.TXT > CLOCK$.TXT",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    run(line);
    EXPECT_EQ(hostNames(), (std::vector<std::string>{"A.TXT", "SUB"}));
    EXPECT_TRUE(hostNames("SUB").empty());
  }
  EXPECT_EQ(run("TYPE AUX"), "");
  EXPECT_EQ(run("TYPE COM1.TXT"), "");
  EXPECT_EQ(run("TYPE CLOCK$"), "12-24-2003 18:05:42");
  run("COPY CLOCK$ TIME.TXT");
  EXPECT_EQ(read("TIME.TXT"), "12-24-2003 18:05:42\r\n");
}

TEST_F(DeviceNames, ATrailingDotNamesTheFileWithoutIt) {
  run("ECHO new> NOTE.");
  EXPECT_EQ(read("NOTE"), "new\r\n");
  EXPECT_FALSE(exists("NOTE."));
  EXPECT_EQ(run("TYPE NOTE."), "new");
  EXPECT_EQ(run("TYPE A.TXT."), "alpha");
  run("DEL NOTE.");
  EXPECT_FALSE(exists("NOTE"));
  // "*." stays the pattern of names without an extension.
  write("PLAIN", "p");
  keyboard.type("y\r");  // a whole-folder pattern asks first
  run("DEL *.");
  EXPECT_FALSE(exists("PLAIN"));
  EXPECT_TRUE(exists("A.TXT"));
}

}  // namespace
}  // namespace vex::dos::testing
