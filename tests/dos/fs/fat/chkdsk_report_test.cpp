// CHKDSK's report as a pure function of a check result.
#include "dos/fs/fat/chkdsk_report.h"

#include <gtest/gtest.h>

namespace vex::dos::fat {
namespace {

CheckResult floppy() {
  CheckResult r;
  r.serial = 0x1A2B3C4D;
  r.label = "WORK";
  r.bytesPerCluster = 512;
  r.totalClusters = 2847;
  r.freeClusters = 2700;
  r.directories = 2;
  r.directoryBytes = 1024;
  r.files = 7;
  r.fileBytes = 72704;
  return r;
}

TEST(ChkdskReportTest, ACleanDiskShowsItsFiguresInDosColumns) {
  EXPECT_EQ(chkdskReport(floppy(), 'A', ChkdskMode::kReport),
            "Volume WORK\r\n"
            "Volume Serial Number is 1A2B-3C4D\r\n"
            "\r\n"
            "    1,457,664 bytes total disk space\r\n"
            "        1,024 bytes in 2 directories\r\n"
            "       72,704 bytes in 7 user files\r\n"
            "    1,382,400 bytes available on disk\r\n"
            "\r\n"
            "          512 bytes in each allocation unit\r\n"
            "        2,847 total allocation units on disk\r\n"
            "        2,700 available allocation units on disk\r\n");
}

TEST(ChkdskReportTest, DamageIsListedPerFileAndLostSpaceByMode) {
  CheckResult r = floppy();
  r.label.clear();
  r.lostClusters = 10;
  r.lostChains = 3;
  r.problems.push_back({"\\DOCS\\A.TXT", "Allocation error, size adjusted"});
  r.crossLinks.push_back({"\\B.BIN", "\\C.BIN", 77});
  std::string report = chkdskReport(r, 'A', ChkdskMode::kReport);
  EXPECT_EQ(report.rfind("Volume Serial Number is 1A2B-3C4D\r\n"
                         "\r\n"
                         "Errors found, F parameter not specified\r\n"
                         "Corrections will not be written to disk\r\n"
                         "\r\n"
                         "A:\\DOCS\\A.TXT\r\n"
                         "   Allocation error, size adjusted\r\n"
                         "A:\\B.BIN\r\n"
                         "   Is cross linked on allocation unit 77\r\n"
                         "A:\\C.BIN\r\n"
                         "   Is cross linked on allocation unit 77\r\n"
                         "\r\n"
                         "   10 lost allocation units found in 3 chains.\r\n"
                         "        5,120 bytes disk space would be freed\r\n",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("    1,382,400 bytes available on disk"), std::string::npos);
  std::string freed = chkdskReport(r, 'A', ChkdskMode::kFreedLost);
  EXPECT_EQ(freed.find("Errors found"), std::string::npos);
  EXPECT_NE(freed.find("        5,120 bytes disk space freed\r\n"), std::string::npos);
  EXPECT_NE(freed.find("    1,387,520 bytes available on disk"), std::string::npos);
  EXPECT_NE(freed.find("        2,710 available allocation units"), std::string::npos);
  std::string converted = chkdskReport(r, 'A', ChkdskMode::kConvertLost);
  EXPECT_NE(converted.find("        5,120 bytes in 3 recovered files\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vex::dos::fat
