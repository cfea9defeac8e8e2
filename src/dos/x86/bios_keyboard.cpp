// INT 16h: keys from our keyboard as scan code and character; a check for a key that finds
// none sleeps a little, so a program that polls does not hold a core.
#include <string_view>

#include "dos/x86/services.h"
#include "machine/keyboard.h"

namespace vex::dos::x86 {

namespace {

// Scan codes of the printable keys of a US keyboard, by character (0: none).
std::uint8_t scanOf(char c) {
  static constexpr std::string_view kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`",
                                               "zxcvbnm,./"};
  static constexpr std::uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2C};
  static constexpr std::string_view kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~",
                                                  "ZXCVBNM<>?"};
  for (int i = 0; i < 4; ++i) {
    std::size_t at = kRows[i].find(c);
    if (at == std::string_view::npos) at = kShifted[i].find(c);
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kFirst[i] + at);
  }
  switch (c) {
    case ' ':
      return 0x39;
    case '\r':
      return 0x1C;
    case 27:
      return 0x01;
    case 8:
      return 0x0E;
    case 9:
      return 0x0F;
    case '\\':
    case '|':
      return 0x2B;
    default:
      break;
  }
  if (c >= 1 && c <= 26) return scanOf(static_cast<char>('a' + c - 1));  // Ctrl-letter
  return 0;
}

std::uint16_t keyWord(const std::string& key) {
  if (machine::keys::isExtended(key))
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(key[1]) << 8);
  const char c = key.empty() ? '\0' : key[0];
  return static_cast<std::uint16_t>((scanOf(c) << 8) | static_cast<std::uint8_t>(c));
}

}  // namespace

void keyboardService(Machine& m, Registers& r) {
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      r.ax = keyWord(m.takeKey(false));
      break;
    case 0x01:
    case 0x11: {
      std::optional<std::string> key = m.peekKey();
      if (!key) {
        m.idleForKey();
        key = m.peekKey();
      }
      r.setFlag(flag::kZero, !key);
      if (key) r.ax = keyWord(*key);
      break;
    }
    case 0x02:
    case 0x12:
      r.ax = 0;
      break;  // no shift keys held
    case 0x03:
      break;  // typematic rate
    case 0x05: {
      std::string key(1, static_cast<char>(r.cl()));
      if (r.cl() == 0) key = machine::keys::extended(static_cast<char>(r.ch()));
      m.unreadKey(key);
      r.setAl(0);
      break;
    }
    default:
      m.unsupported(0x16, r.ah());
  }
}

}  // namespace vex::dos::x86
