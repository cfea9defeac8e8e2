// The real-mode x86 CPU, from a library, behind the little that the DOS machine needs: its
// registers, a run of at most some instructions, and why the run stopped.
#pragma once

#include <cstdint>
#include <memory>

#include "dos/x86/memory.h"
#include "dos/x86/registers.h"

namespace vex::dos::x86 {

// The interrupt that calls into the host: the stubs that the vectors point to execute it,
// with the number of the service's interrupt in the byte after it.
inline constexpr std::uint8_t kHostCallVector = 0xFE;

enum class StopReason {
  kHostCall,    // the CPU executed INT FEh; CS:IP is just behind it
  kHalted,      // HLT
  kNoCode,      // execution reached memory that holds no code
  kSliceEnded,  // the instruction budget of this run is spent
};

class Cpu {
 public:
  explicit Cpu(Memory& memory);
  ~Cpu();
  Cpu(const Cpu&) = delete;
  Cpu& operator=(const Cpu&) = delete;

  Registers registers() const;
  // Sets the 16-bit registers; segment registers get their real-mode bases.
  void setRegisters(const Registers& r);
  // Runs at most maxInstructions instructions.
  StopReason run(std::uint64_t maxInstructions);
  // Instructions executed since the CPU was made.
  std::uint64_t instructions() const;

  // The library's state; public only so that its C callback can reach it.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vex::dos::x86
