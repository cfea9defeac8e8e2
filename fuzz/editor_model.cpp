// The editor's model under any file and any keys: no crash, the text's bytes always agree
// with its byte count, the cursor and selection stay inside the text, the window shows the
// cursor, and drawing never leaves the screen.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/editor/editor.h"
#include "dos/editor/view.h"
#include "machine/screen.h"

namespace {

using namespace vex::dos::editor;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void check(const Editor& e) {
  const Document& doc = e.document();
  if (doc.toBytes().size() != doc.byteCount()) fail("byte count differs from the bytes");
  const Position c = e.cursor();
  if (doc.clamp(c) != c) fail("cursor outside the text");
  const auto [from, to] = e.selection();
  if (doc.clamp(from) != from || doc.clamp(to) != to || to < from) fail("bad selection");
  if (c.line < e.topLine() || c.line >= e.topLine() + kTextRows) fail("cursor row not shown");
  const std::size_t v = visualColumn(doc.line(c.line), c.col);
  if (v < e.leftColumn() || v >= e.leftColumn() + kTextColumns) fail("cursor column not shown");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string file = input.ConsumeRandomLengthString(4096);
  Editor e(kTextRows, kTextColumns, memoryCost(64 * 1024, 4096));
  e.setDocument(Document::fromBytes(file));
  if (e.document().toBytes() != file) fail("the file does not come back as it was read");
  vex::machine::Screen screen;
  constexpr int kLastCommand = static_cast<int>(Command::kClear);
  while (input.remaining_bytes() > 0) {
    if (input.ConsumeBool()) {
      e.apply(static_cast<Command>(input.ConsumeIntegralInRange<int>(1, kLastCommand)));
    } else if (input.ConsumeBool()) {
      e.type(static_cast<char>(input.ConsumeIntegral<std::uint8_t>()));
    } else {
      FindOptions o{input.ConsumeRandomLengthString(8), input.ConsumeBool(), input.ConsumeBool()};
      e.find(o);
    }
    check(e);
    drawEditor(screen, e, ViewState{"T", nullptr, ""});
  }
  return 0;
}
