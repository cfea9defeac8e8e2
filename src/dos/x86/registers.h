// The CPU registers that the DOS and BIOS services read and set, in their 16-bit form.
#pragma once

#include <cstdint>

namespace vex::dos::x86 {

namespace flag {
inline constexpr std::uint16_t kCarry = 0x0001;
inline constexpr std::uint16_t kZero = 0x0040;
inline constexpr std::uint16_t kInterrupt = 0x0200;
}  // namespace flag

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  std::uint16_t ip = 0, flags = 0x0202;
  std::uint16_t cs = 0, ds = 0, es = 0, ss = 0;

  std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
  std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
  std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
  std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
  std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
  std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
  std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
  std::uint8_t dl() const { return static_cast<std::uint8_t>(dx); }
  void setAl(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
  void setAh(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
  void setBl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
  void setBh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
  void setCl(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0xFF00) | v); }
  void setCh(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0x00FF) | (v << 8)); }
  void setDl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }
  void setDh(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0x00FF) | (v << 8)); }

  void setFlag(std::uint16_t bit, bool on) {
    flags = static_cast<std::uint16_t>(on ? (flags | bit) : (flags & ~bit));
  }
  bool flagSet(std::uint16_t bit) const { return (flags & bit) != 0; }
  // DOS's success and failure: carry clear, or carry set with the error code in AX.
  void succeed() { setFlag(flag::kCarry, false); }
  void fail(std::uint16_t dosError) {
    ax = dosError;
    setFlag(flag::kCarry, true);
  }
};

}  // namespace vex::dos::x86
