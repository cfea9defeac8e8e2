// SORT's ordering of lines, held in memory up to a budget and beyond it spilled as sorted runs
// to unnamed scratch files and merged, with the same order either way: DOS's code page 437
// collation from a column, stable for equal keys, optionally reversed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/builtins/file_copy.h"

namespace vex::dos::builtins {

struct SortOrder {
  bool reverse = false;
  std::size_t column = 1;  // where the key starts, from 1
};

class ExternalSort {
 public:
  // Scratch files go to scratchFolder when it can hold them, else to the host's temporary
  // folder; they have no name and vanish with the process, however it ends.
  ExternalSort(SortOrder order, std::size_t budget, std::filesystem::path scratchFolder);

  // Throws DosError when a scratch file cannot be written.
  void add(std::string_view line);
  // Every line added, in order; throws DosError.
  void finish(const std::function<void(std::string_view)>& emit);

  std::size_t runsWritten() const { return spills_; }
  // Runs open at once: merged as they accumulate, so their count grows with the logarithm of
  // the input.
  std::size_t runsHeld() const { return runs_.size(); }

 private:
  struct Item {
    std::uint64_t prefix;
    std::uint32_t start;
    std::uint32_t length;
  };
  std::string_view lineOf(const Item& item) const {
    return std::string_view(arena_).substr(item.start, item.length);
  }
  void sortChunk();
  void spill();
  FileDescriptor newScratchFile() const;
  // Merges runs [first, last), emitting their lines in order.
  void mergeRuns(std::size_t first, std::size_t last,
                 const std::function<void(std::string_view)>& emit);
  // Replaces runs [first, last) by one run that holds them merged.
  void collapse(std::size_t first, std::size_t last);

  SortOrder order_;
  std::size_t budget_;
  std::filesystem::path scratchFolder_;
  std::string arena_;
  std::vector<Item> items_;
  std::vector<FileDescriptor> runs_;  // in input order
  std::vector<int> levels_;           // how many merges each run has been through
  std::size_t spills_ = 0;
};

// SORT's order of two keys: code page 437 collation, a shorter key first on a tie.
bool collatesBefore(std::string_view a, std::string_view b);

// The budget SORT holds lines within; tests set a tiny one to drive the spilling path, and 0
// brings back the standard budget.
std::size_t sortBudget();
void setSortBudgetForTesting(std::size_t bytes);

}  // namespace vex::dos::builtins
