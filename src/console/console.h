// The console and DOS services through which the shell reaches the machine: screen, keyboard,
// the INPUT form, files (one open at a time), directories, clock, random numbers and the
// run-command service. Failing operations throw RuntimeError with the shell's message.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_forms.h"
#include "dos/fs/file_system.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/random.h"
#include "machine/screen.h"

namespace vex::console {

class FileItems;

// A failing console or DOS operation: its message is the error stop's ("File not found").
class RuntimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// endProgram: leaves the program with an exit code; caught at the program boundary.
struct ProgramEnd {
  int exitCode = 0;
};

// The shell's messages for DOS causes.
std::string runtimeMessage(const dos::DosError& error);

enum class End { kJoined, kZone, kLine };

struct ConsoleDevices {
  machine::Screen& screen;
  machine::Keyboard& keyboard;
  machine::Clock& clock;
  machine::Random& random;
  dos::FileSystem& files;
  // Runs one DOS command line through the command interpreter while the shell waits.
  std::function<void(std::string_view)> runCommand;
  // True when the console's input or output is redirected (the error stop then skips its wait).
  bool redirected = false;
};

class Console {
 public:
  explicit Console(ConsoleDevices devices) : d_(std::move(devices)) {}

  // Screen
  void clearScreen();
  void locate(int row, int col);
  void setColor(int fg);
  void setColor(int fg, int bg);
  void printText(std::string_view text, End end = End::kLine);
  void printNumber(float value, End end = End::kLine);
  int cursorRow() const { return d_.screen.cursorRow(); }
  int cursorColumn() const { return d_.screen.cursorColumn(); }
  machine::Screen& screen() { return d_.screen; }

  // Keyboard
  std::string pollKey() { return d_.keyboard.poll(); }
  // Waits for any key; the waiting does not spin.
  std::string waitKey() { return d_.keyboard.wait(); }
  machine::IdleWait waitIdle(std::uint64_t maxIdlePolls, bool wakeOnMinute) {
    return d_.keyboard.waitIdle(maxIdlePolls, wakeOnMinute);
  }
  void pause(int milliseconds) { d_.keyboard.pause(milliseconds); }
  machine::Keyboard& keyboard() { return d_.keyboard; }

  // The INPUT form: prompt, "? " in the question form, the line typed with editing, then the
  // items; "Redo from start" until the line fits. Ctrl-C ends the program with "*Break*".
  std::vector<Item> inputLine(std::string_view prompt, bool question,
                              const std::vector<ItemKind>& items);
  std::string inputText(std::string_view prompt, bool question);
  float inputNumber(std::string_view prompt, bool question);
  // The raw line of the last inputLine, before it was split into items.
  const std::string& lastInputLine() const { return lastLine_; }

  // Clock and random numbers
  std::string dateNow() const;  // mm-dd-yyyy
  std::string timeNow() const;  // hh:mm:ss
  double secondsTimer() const { return d_.clock.secondsSinceMidnight(); }
  void seedRandom(double seed) { d_.random.seed(static_cast<std::uint64_t>(seed)); }
  float randomNumber() { return d_.random.next(); }

  // Files: one file open at a time, as file number 1.
  void openForInput(std::string_view name);
  void openForOutput(std::string_view name);
  std::string readItemText();
  float readItemNumber();
  std::string readLine();
  bool atEndOfFile() const;
  void writeLine(std::string_view text);
  void writeItems(const std::vector<Item>& items);
  void closeAll();
  // Writes a whole file at once: to a temporary name in the same folder, flushed to the disk,
  // then renamed into place, so a failure never leaves a truncated file.
  void writeFileAtomically(std::string_view name, const std::vector<std::string>& lines);

  // DOS
  void deleteFiles(std::string_view name);
  void changeDirectory(std::string_view path);
  void makeDirectory(std::string_view path);
  void removeDirectory(std::string_view path);
  std::string queryCurrentDirectory() const;
  void runCommand(std::string_view commandLine);
  dos::FileSystem& files() { return d_.files; }
  [[noreturn]] void endProgram(int exitCode = 0);
  // True once the program chose to end (VEXIT, a hand-off), not a *Break* or an error stop.
  bool endRequested() const { return endRequested_; }

  // The error stop: message line, "Hit any key to return to system" and a key unless
  // redirected. The caller then ends with exit code 255.
  void errorStop(std::string_view message);

 private:
  std::string editLine();
  template <typename F>
  auto dosCall(F&& f) -> decltype(f());

  ConsoleDevices d_;
  std::string lastLine_;
  bool endRequested_ = false;
  struct OpenFile {
    dos::DosPath path;
    bool output = false;
    std::shared_ptr<FileItems> reader;
    std::string pending;  // output not yet written
  };
  std::optional<OpenFile> file_;
};

}  // namespace vex::console
