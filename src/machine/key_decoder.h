// Terminal input to DOS key texts: a push decoder that takes bytes and the passing of time,
// so that a lone Esc can be told from the start of an escape sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vex::machine {

class KeyDecoder {
 public:
  // How long an escape sequence may pause before what came of it stands alone.
  static constexpr std::int64_t kEscDelayMs = 25;

  // Decodes bytes that arrived at nowMs; returns the keys they completed, in order.
  std::vector<std::string> feed(std::string_view bytes, std::int64_t nowMs);
  // Lets time pass: a sequence left unfinished for kEscDelayMs ends, so a lone Esc becomes
  // the Esc key.
  std::vector<std::string> tick(std::int64_t nowMs);
  // When tick() should next be called; nullopt while nothing waits on time.
  std::optional<std::int64_t> deadlineMs() const;
  // Forgets any half-read sequence.
  void reset();
  // Whether Esc followed at once by a letter is Alt with that letter (for a full-screen
  // program with menus) or, as everywhere else, the Esc key and then the letter.
  void setAltLetters(bool on) { altLetters_ = on; }

 private:
  enum class State { kGround, kEscape, kCsi, kCsiBracket, kSs3, kUtf8 };
  using Keys = std::vector<std::string>;

  void step(std::uint8_t b, Keys& out);
  void expire(Keys& out);
  void finishCsi(std::uint8_t final, Keys& out) const;
  void finishSs3(std::uint8_t final, Keys& out) const;
  void addParam(std::uint8_t b);

  State state_ = State::kGround;
  std::string params_;         // parameter bytes of a CSI or SS3 sequence
  bool intermediate_ = false;  // a CSI intermediate byte: no key of ours has one
  bool overflow_ = false;      // more parameter bytes than any key sends
  std::string utf8_;           // a UTF-8 sequence read so far
  std::size_t utf8Length_ = 0;
  std::int64_t lastByteMs_ = 0;
  bool altLetters_ = false;
};

}  // namespace vex::machine
