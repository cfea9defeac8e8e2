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
  kFault,       // a CPU fault that no handler of the program's takes; CS:IP at the fault
};

// The BIOS stub for a vector: INT FEh, the vector's number, RETF 2.
inline constexpr std::uint16_t stubOffset(std::uint8_t vector) {
  return static_cast<std::uint16_t>(0x0100 + vector * 8);
}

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
  // The vector of the fault that ended the last run (kFault).
  std::uint8_t faultVector() const;
  // Instructions executed since the CPU was made.
  std::uint64_t instructions() const;

  // The library's state; public only so that its C callback can reach it.
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vex::dos::x86
