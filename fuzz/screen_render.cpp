// Any bytes written to the screen, by the PRINT form or as DOS console output, reach the
// terminal only as glyphs and the renderer's own sequences, in whatever order frames come.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/screen.h"
#include "machine/terminal.h"
#include "terminal_output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  vex::machine::Screen screen;
  vex::machine::FrameRenderer renderer(in.ConsumeBool());
  std::string out;
  while (in.remaining_bytes() > 0) {
    const std::string bytes = in.ConsumeRandomLengthString(256);
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0:
        screen.printText(bytes);
        break;
      case 1:
        screen.writeConsole(bytes);
        break;
      case 2:
        screen.setColors(in.ConsumeIntegralInRange(0, 15), in.ConsumeIntegralInRange(0, 7));
        break;
      case 3:
        screen.locate(in.ConsumeIntegralInRange(1, vex::machine::kRows),
                      in.ConsumeIntegralInRange(1, vex::machine::kCols));
        screen.setCursorVisible(in.ConsumeBool());
        break;
      case 4:
        out += renderer.render(screen);
        break;
      default:
        renderer.invalidate();
        break;
    }
  }
  out += renderer.render(screen);
  if (const std::string fault = vex::fuzzing::terminalOutputFault(out); !fault.empty()) {
    std::fprintf(stderr, "terminal output: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
