// The INPUT form: a typed line split into the items asked for, and the item reader of a
// file. Items come out as asked and in number; the reader ends on any data; what the WRITE
// form makes of a line's items reads back as the same items.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "console/text_forms.h"

namespace {

using vex::console::Item;
using vex::console::ItemKind;
using vex::console::ItemReader;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void checkLine(const std::string& line, const std::vector<ItemKind>& kinds) {
  const auto items = vex::console::parseInputLine(line, kinds);
  if (!items) return;
  if (items->size() != kinds.size()) fail("item count differs from the count asked");
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const bool text = std::holds_alternative<std::string>((*items)[i]);
    if (text != (kinds[i] == ItemKind::kText)) fail("item of the wrong kind");
    if (!text && !std::isfinite(std::get<float>((*items)[i]))) fail("number item not finite");
  }

  // The WRITE form quotes every text; a text holding a quote cannot stand in it.
  for (const Item& item : *items) {
    if (const auto* t = std::get_if<std::string>(&item); t && t->find('"') != std::string::npos) {
      return;
    }
  }
  const std::string written = vex::console::writeForm(*items);
  const auto again = vex::console::parseInputLine(written, kinds);
  if (!again) fail("the WRITE form of a line's items is not a valid line");
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const Item& a = (*items)[i];
    const Item& b = (*again)[i];
    if (const auto* t = std::get_if<std::string>(&a)) {
      if (*t != std::get<std::string>(b)) fail("text item changed through the WRITE form");
    } else {
      // The form keeps 7 digits: the number reads back as the single nearest its text.
      const std::string shown = vex::console::numberText(std::get<float>(a));
      if (std::get<float>(b) != std::strtof(shown.c_str(), nullptr)) {
        fail("number item changed through the WRITE form");
      }
    }
  }
}

void checkReader(std::string data, FuzzedDataProvider& ops) {
  const std::size_t size = data.size();
  ItemReader reader(std::move(data));
  // Every item or line taken uses up at least one byte, so the data ends in time.
  std::size_t taken = 0;
  while (!reader.atEnd()) {
    if (++taken > size + 1) fail("the reader does not move on");
    switch (ops.ConsumeIntegralInRange(0, 2)) {
      case 0: {
        const auto text = reader.nextText();
        if (!text) fail("no item before the end");
        if (text->find('\n') != std::string::npos) fail("an item holds a line end");
        break;
      }
      case 1: {
        const auto number = reader.nextNumber();
        if (!number) fail("no number before the end");
        if (std::isnan(*number)) fail("a number item is not a number");
        break;
      }
      default: {
        const auto line = reader.nextLine();
        if (!line) fail("no line before the end");
        if (line->find('\n') != std::string::npos) fail("a line holds a line end");
        break;
      }
    }
  }
  if (reader.nextText() || reader.nextNumber() || reader.nextLine()) fail("items past the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto kindBits = in.ConsumeIntegral<std::uint8_t>();
  std::vector<ItemKind> kinds;
  for (int i = 0; i < 1 + (kindBits & 3); ++i) {
    kinds.push_back((kindBits >> (2 + i)) & 1 ? ItemKind::kNumber : ItemKind::kText);
  }
  const std::string line = in.ConsumeRandomLengthString(512);
  checkLine(line, kinds);
  const std::string file = in.ConsumeRandomLengthString(2048);
  checkReader(file, in);
  return 0;
}
