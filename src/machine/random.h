// The random numbers of the PC: a small seeded generator giving values in [0, 1).
#pragma once

#include <cstdint>

namespace vex::machine {

class Random {
 public:
  void seed(std::uint64_t seed) { state_ = seed * 2862933555777941757ULL + 3037000493ULL; }
  float next() {
    // xorshift64*; 24 random bits make a single-precision value below 1.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    std::uint64_t v = state_ * 2685821657736338717ULL;
    return static_cast<float>(v >> 40) / 16777216.0f;
  }

 private:
  std::uint64_t state_ = 88172645463325252ULL;
};

}  // namespace vex::machine
