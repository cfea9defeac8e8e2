// Terminal bytes to DOS keys: every key out is a DOS key text, how the bytes are cut into
// reads does not change the keys, and once the bytes are left alone nothing waits on time.
#include "machine/key_decoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using vex::machine::KeyDecoder;
using Keys = std::vector<std::string>;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void checkKey(const std::string& key) {
  if (key.size() == 1) return;
  if (key.size() == 2 && key[0] == '\0') return;
  fail("a key that is not a DOS key text");
}

void append(Keys& to, const Keys& keys) {
  for (const auto& k : keys) {
    checkKey(k);
    to.push_back(k);
  }
}

struct Read {
  std::string bytes;
  std::int64_t atMs;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<Read> reads;
  std::int64_t now = 0;
  while (in.remaining_bytes() > 0 && reads.size() < 64) {
    now += in.ConsumeIntegralInRange<std::int64_t>(0, 3 * KeyDecoder::kEscDelayMs);
    reads.push_back({in.ConsumeRandomLengthString(64), now});
  }

  // As the reads came, with the decoder's own deadlines kept in between.
  KeyDecoder whole;
  Keys wholeKeys;
  for (const Read& r : reads) {
    if (auto d = whole.deadlineMs(); d && *d <= r.atMs) append(wholeKeys, whole.tick(*d));
    append(wholeKeys, whole.feed(r.bytes, r.atMs));
  }
  append(wholeKeys, whole.tick(now + 10 * KeyDecoder::kEscDelayMs));

  // The same bytes one at a time, at the same moments.
  KeyDecoder single;
  Keys singleKeys;
  for (const Read& r : reads) {
    if (auto d = single.deadlineMs(); d && *d <= r.atMs) append(singleKeys, single.tick(*d));
    for (char c : r.bytes) append(singleKeys, single.feed(std::string(1, c), r.atMs));
  }
  append(singleKeys, single.tick(now + 10 * KeyDecoder::kEscDelayMs));

  if (wholeKeys != singleKeys) fail("the keys depend on how the bytes were read");
  if (whole.deadlineMs()) fail("a sequence still waits after its time passed");

  // After a reset the decoder reads a plain key as itself.
  whole.reset();
  const Keys plain = whole.feed("x", now);
  if (plain.size() != 1 || plain[0] != "x") fail("a reset decoder misreads a plain key");
  return 0;
}
