// The program's address space: the first megabyte and the 64K above it that real mode
// reaches, as one byte array that the CPU and the DOS services share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vex::dos::x86 {

inline constexpr std::uint32_t kMemorySize = 0x110000;
inline constexpr std::uint32_t kConventionalEnd = 0xA0000;  // 640K
inline constexpr std::uint32_t kVideoBase = 0xB8000;
inline constexpr std::uint16_t kVideoSegment = 0xB800;
inline constexpr std::uint16_t kBiosSegment = 0xF000;

inline constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
  return (static_cast<std::uint32_t>(segment) << 4) + offset;
}

class Memory {
 public:
  Memory() : bytes_(kMemorySize, 0) {}
  std::uint8_t* data() { return bytes_.data(); }
  const std::uint8_t* data() const { return bytes_.data(); }

  // Addresses past the end wrap, so no access can leave the array.
  std::uint8_t byte(std::uint32_t address) const { return bytes_[address % kMemorySize]; }
  void setByte(std::uint32_t address, std::uint8_t value) { bytes_[address % kMemorySize] = value; }
  std::uint16_t word(std::uint32_t address) const {
    return static_cast<std::uint16_t>(byte(address) | (byte(address + 1) << 8));
  }
  void setWord(std::uint32_t address, std::uint16_t value) {
    setByte(address, static_cast<std::uint8_t>(value));
    setByte(address + 1, static_cast<std::uint8_t>(value >> 8));
  }
  void write(std::uint32_t address, std::string_view bytes) {
    for (char c : bytes) setByte(address++, static_cast<std::uint8_t>(c));
  }
  std::string read(std::uint32_t address, std::size_t count) const {
    std::string out(count, '\0');
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(byte(address + i));
    return out;
  }
  // A NUL-ended string of at most maxLength bytes.
  std::string readString(std::uint32_t address, std::size_t maxLength = 128) const {
    std::string out;
    for (std::size_t i = 0; i < maxLength; ++i) {
      const std::uint8_t b = byte(address + i);
      if (b == 0) break;
      out.push_back(static_cast<char>(b));
    }
    return out;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vex::dos::x86
