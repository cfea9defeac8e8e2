// How much of a file's content one command may hold in memory at a time. Commands that work on
// whole files (SORT, FC, TYPE, COPY, the settings loader) stream or spill beyond it, so what
// they use does not grow with the size of their input.
#pragma once

#include <cstddef>

namespace vex::dos {

inline constexpr std::size_t kMemoryBudget = std::size_t{64} << 20;

// The longest line a command holds whole; a longer one is refused rather than grown into.
inline constexpr std::size_t kMaxHeldLine = std::size_t{16} << 20;

}  // namespace vex::dos
