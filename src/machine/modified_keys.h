// The keys held with Shift, Ctrl or Alt that a full-screen program tells apart, as DOS key
// texts. Ctrl and Alt keys use the PC's extended scan codes; the PC gives Shift with a cursor
// key no code of its own, so those use scan codes 0xB0-0xB9, which no PC key sends.
#pragma once

#include <string>

#include "machine/keyboard.h"

namespace vex::machine::keys {

inline const std::string kShiftUp = extended(static_cast<char>(0xB0));
inline const std::string kShiftDown = extended(static_cast<char>(0xB1));
inline const std::string kShiftLeft = extended(static_cast<char>(0xB2));
inline const std::string kShiftRight = extended(static_cast<char>(0xB3));
inline const std::string kShiftHome = extended(static_cast<char>(0xB4));
inline const std::string kShiftEnd = extended(static_cast<char>(0xB5));
inline const std::string kShiftPgUp = extended(static_cast<char>(0xB6));
inline const std::string kShiftPgDn = extended(static_cast<char>(0xB7));
inline const std::string kShiftDelete = extended(static_cast<char>(0xB8));
inline const std::string kShiftInsert = extended(static_cast<char>(0xB9));

inline const std::string kCtrlLeft = extended(static_cast<char>(0x73));
inline const std::string kCtrlRight = extended(static_cast<char>(0x74));
inline const std::string kCtrlEnd = extended(static_cast<char>(0x75));
inline const std::string kCtrlHome = extended(static_cast<char>(0x77));
inline const std::string kCtrlUp = extended(static_cast<char>(0x8D));
inline const std::string kCtrlDown = extended(static_cast<char>(0x91));
inline const std::string kCtrlInsert = extended(static_cast<char>(0x92));

inline const std::string kAltF10 = extended(static_cast<char>(0x71));

// Alt with a letter (either case): the scan code of the letter's key; "" for other bytes.
inline std::string alt(char letter) {
  static constexpr char kScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return {};
  return extended(kScan[letter - 'A']);
}

// The letter of an Alt-letter key text, or 0.
inline char altLetter(const std::string& key) {
  if (!isExtended(key)) return 0;
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (alt(c) == key) return c;
  }
  return 0;
}

}  // namespace vex::machine::keys
