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

  std::size_t runsWritten() const { return runs_.size(); }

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
  // Merges runs [first, last) into one new run in their place.
  void mergeRuns(std::size_t first, std::size_t last,
                 const std::function<void(std::string_view)>& emit);

  SortOrder order_;
  std::size_t budget_;
  std::filesystem::path scratchFolder_;
  std::string arena_;
  std::vector<Item> items_;
  std::vector<FileDescriptor> runs_;
};

// SORT's order of two keys: code page 437 collation, a shorter key first on a tie.
bool collatesBefore(std::string_view a, std::string_view b);

// The budget SORT holds lines within; tests set a tiny one to drive the spilling path, and 0
// brings back the standard budget.
std::size_t sortBudget();
void setSortBudgetForTesting(std::size_t bytes);

}  // namespace vex::dos::builtins
