#include "dos/fs/fat/chkdsk_report.h"

#include <cstdio>

namespace vex::dos::fat {

namespace {

std::string commas(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A figure right-aligned in DOS's 13-column field, then its text.
std::string figure(std::uint64_t n, const std::string& text) {
  std::string number = commas(n);
  std::string pad = number.size() < 13 ? std::string(13 - number.size(), ' ') : "";
  return pad + number + " " + text + "\r\n";
}

std::string serialText(std::uint32_t serial) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X-%04X", unsigned(serial >> 16), unsigned(serial & 0xFFFF));
  return buf;
}

}  // namespace

std::string chkdskReport(const CheckResult& r, char drive, ChkdskMode mode) {
  std::string out;
  std::string root = std::string(1, drive) + ":";
  if (!r.label.empty()) out += "Volume " + r.label + "\r\n";
  out += "Volume Serial Number is " + serialText(r.serial) + "\r\n";
  if (mode == ChkdskMode::kReport && !r.clean()) {
    out += "\r\nErrors found, F parameter not specified\r\n";
    out += "Corrections will not be written to disk\r\n";
  }
  if (!r.problems.empty() || !r.crossLinks.empty()) out += "\r\n";
  for (const CheckProblem& p : r.problems) out += root + p.path + "\r\n   " + p.what + "\r\n";
  for (const CrossLink& c : r.crossLinks) {
    std::string unit = std::to_string(c.cluster);
    out += root + c.first + "\r\n   Is cross linked on allocation unit " + unit + "\r\n";
    out += root + c.second + "\r\n   Is cross linked on allocation unit " + unit + "\r\n";
  }
  std::uint64_t lostBytes = std::uint64_t(r.lostClusters) * r.bytesPerCluster;
  if (r.lostClusters > 0) {
    out += "\r\n" + std::string(3, ' ') + commas(r.lostClusters) +
           " lost allocation units found in " + commas(r.lostChains) + " chains.\r\n";
    if (mode == ChkdskMode::kReport) {
      out += figure(lostBytes, "bytes disk space would be freed");
    } else if (mode == ChkdskMode::kFreedLost) {
      out += figure(lostBytes, "bytes disk space freed");
    }
  }
  std::uint64_t bpc = r.bytesPerCluster;
  out += "\r\n";
  out += figure(std::uint64_t(r.totalClusters) * bpc, "bytes total disk space");
  if (r.badClusters > 0) out += figure(std::uint64_t(r.badClusters) * bpc, "bytes in bad sectors");
  if (r.hiddenFiles > 0)
    out += figure(r.hiddenBytes, "bytes in " + commas(r.hiddenFiles) + " hidden files");
  if (r.directories > 0)
    out += figure(r.directoryBytes, "bytes in " + commas(r.directories) + " directories");
  out += figure(r.fileBytes, "bytes in " + commas(r.files) + " user files");
  if (r.lostClusters > 0 && mode == ChkdskMode::kConvertLost)
    out += figure(lostBytes, "bytes in " + commas(r.lostChains) + " recovered files");
  std::uint64_t available = std::uint64_t(r.freeClusters) * bpc;
  if (mode == ChkdskMode::kFreedLost) available += lostBytes;
  out += figure(available, "bytes available on disk");
  out += "\r\n";
  out += figure(bpc, "bytes in each allocation unit");
  out += figure(r.totalClusters, "total allocation units on disk");
  std::uint64_t freeUnits = r.freeClusters + (mode == ChkdskMode::kFreedLost ? r.lostClusters : 0);
  out += figure(freeUnits, "available allocation units on disk");
  return out;
}

std::string formatFigures(const CheckResult& r) {
  const std::uint64_t bpc = r.bytesPerCluster;
  std::string out = "\r\n";
  out += figure(std::uint64_t(r.totalClusters) * bpc, "bytes total disk space");
  if (r.hiddenFiles > 0) out += figure(r.hiddenBytes, "bytes used by system");
  if (r.badClusters > 0) out += figure(std::uint64_t(r.badClusters) * bpc, "bytes in bad sectors");
  out += figure(std::uint64_t(r.freeClusters) * bpc, "bytes available on disk");
  out += "\r\n";
  out += figure(bpc, "bytes in each allocation unit.");
  out += figure(r.freeClusters, "allocation units available on disk.");
  out += "\r\nVolume Serial Number is " + serialText(r.serial) + "\r\n";
  return out;
}

}  // namespace vex::dos::fat
