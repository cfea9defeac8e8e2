#include "console/console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/file_items.h"
#include "dos/builtins/file_copy.h"
#include "dos/fs/host_io.h"
#include "dos/line_editor.h"

namespace vex::console {

namespace {

constexpr std::size_t kMaxLineLength = 255;

RuntimeError illegalFunctionCall() { return RuntimeError("Illegal function call"); }

// A failing host call's errno as the shell's message ("Disk full", "Path/File access error").
RuntimeError hostFailure(int err, dos::DosErrc missing = dos::DosErrc::kFileNotFound) {
  return RuntimeError(runtimeMessage(dos::DosError(dos::hostError(err, missing))));
}

std::string twoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

std::string runtimeMessage(const dos::DosError& error) {
  using dos::DosErrc;
  switch (error.code()) {
    case DosErrc::kFileNotFound:
      return "File not found";
    case DosErrc::kPathNotFound:
      return "Path not found";
    case DosErrc::kInvalidDrive:
      return "Path not found";
    case DosErrc::kBadFileName:
      return "Bad file name";
    case DosErrc::kDiskFull:
      return "Disk full";
    case DosErrc::kTooManyFiles:
      return "Too many files";
    case DosErrc::kNotReady:
      return "Disk not ready";
    case DosErrc::kAccessDenied:
    case DosErrc::kFileExists:
    case DosErrc::kDirectoryNotEmpty:
    case DosErrc::kCurrentDirectory:
    case DosErrc::kOutsideDrive:
    case DosErrc::kRestricted:
      return "Path/File access error";
  }
  return "Path/File access error";
}

template <typename F>
auto Console::dosCall(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const dos::DosError& e) {
    throw RuntimeError(runtimeMessage(e));
  }
}

// Screen

void Console::clearScreen() { d_.screen.clear(); }

void Console::locate(int row, int col) {
  if (row < 1 || row > machine::kRows || col < 1 || col > machine::kCols) {
    throw illegalFunctionCall();
  }
  d_.screen.locate(row, col);
}

void Console::setColor(int fg) {
  if (fg < 0 || fg > 15) throw illegalFunctionCall();
  d_.screen.setForeground(fg);
}

void Console::setColor(int fg, int bg) {
  if (fg < 0 || fg > 15 || bg < 0 || bg > 7) throw illegalFunctionCall();
  d_.screen.setColors(fg, bg);
}

void Console::printText(std::string_view text, End end) {
  d_.screen.printText(text);
  switch (end) {
    case End::kJoined:
      break;
    case End::kZone:
      d_.screen.zone();
      break;
    case End::kLine:
      d_.screen.lineEnd();
      break;
  }
}

void Console::printNumber(float value, End end) { printText(numberText(value) + " ", end); }

// The INPUT form

std::string Console::editLine() {
  machine::Screen& s = d_.screen;
  dos::LineBuffer line(kMaxLineLength);
  dos::LineView view(s);
  auto place = [&](std::size_t index) { view.place(index); };

  // The hardware cursor shows while a line is typed, and only then.
  struct CursorShown {
    machine::Screen& screen;
    explicit CursorShown(machine::Screen& sc) : screen(sc) { screen.setCursorVisible(true); }
    ~CursorShown() { screen.setCursorVisible(false); }
  } shown(s);
  d_.keyboard.beginLineInput();
  for (;;) {
    std::string key = d_.keyboard.wait();
    if (key.empty()) continue;
    if (key == std::string(1, machine::keys::kEnter)) break;
    if (key == std::string(1, machine::keys::kCtrlC)) {
      place(line.text().size());
      s.printText("*Break*");
      lastLine_ = line.text();
      s.lineEnd();
      if (!d_.redirected) {
        s.printText("Hit any key to return to system");
        d_.keyboard.flush();
        d_.keyboard.wait();
        d_.keyboard.flush();
        s.lineEnd();
      }
      throw ProgramEnd{0};
    }
    if (key == std::string(1, machine::keys::kBackspace)) {
      line.erasePrevious();
    } else if (key == std::string(1, machine::keys::kEsc)) {
      line.clear();
    } else if (key == machine::keys::kLeft) {
      line.left();
    } else if (key == machine::keys::kRight) {
      line.right();
    } else if (key == machine::keys::kHome) {
      line.home();
    } else if (key == machine::keys::kEnd) {
      line.end();
    } else if (key == machine::keys::kDelete) {
      line.eraseAtCursor();
    } else if (machine::keys::isExtended(key)) {
      continue;
    } else {
      auto ch = static_cast<unsigned char>(key[0]);
      if (key.size() != 1 || ch < 32 || !line.type(key[0])) continue;
    }
    view.draw(line.text(), line.cursor());
  }
  place(line.text().size());
  s.lineEnd();
  return line.text();
}

std::vector<Item> Console::inputLine(std::string_view prompt, bool question,
                                     const std::vector<ItemKind>& items) {
  for (;;) {
    printText(prompt, End::kJoined);
    if (question) printText("? ", End::kJoined);
    lastLine_ = editLine();
    if (auto parsed = parseInputLine(lastLine_, items)) return *parsed;
    printText("Redo from start");
  }
}

std::string Console::inputText(std::string_view prompt, bool question) {
  return std::get<std::string>(inputLine(prompt, question, {ItemKind::kText}).front());
}

float Console::inputNumber(std::string_view prompt, bool question) {
  return std::get<float>(inputLine(prompt, question, {ItemKind::kNumber}).front());
}

// Clock

std::string Console::dateNow() const {
  machine::ClockTime t = d_.clock.now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

std::string Console::timeNow() const {
  machine::ClockTime t = d_.clock.now();
  return twoDigits(t.hour) + ":" + twoDigits(t.minute) + ":" + twoDigits(t.second);
}

// Files

void Console::openForInput(std::string_view name) {
  closeAll();
  dos::UniqueFd fd = dosCall([&] { return d_.files.openForReading(name); });
  OpenFile f;
  f.reader = std::make_shared<FileItems>(std::move(fd));
  file_ = std::move(f);
}

void Console::openForOutput(std::string_view name) {
  closeAll();
  dos::DosPath path = dosCall([&] {
    dos::DosPath p = d_.files.absolute(name);
    const dos::UniqueFd emptied = d_.files.openForWriting(p);
    if (dos::host_io::close(dup(emptied.get())) != 0) throw hostFailure(errno);
    return p;
  });
  OpenFile f;
  f.path = std::move(path);
  f.output = true;
  file_ = std::move(f);
}

std::string Console::readItemText() {
  if (!file_ || !file_->reader) throw RuntimeError("Bad file mode");
  auto item = file_->reader->nextText();
  if (!item) throw RuntimeError("Input past end of file");
  return *item;
}

float Console::readItemNumber() {
  if (!file_ || !file_->reader) throw RuntimeError("Bad file mode");
  auto item = file_->reader->nextNumber();
  if (!item) throw RuntimeError("Input past end of file");
  return *item;
}

std::string Console::readLine() {
  if (!file_ || !file_->reader) throw RuntimeError("Bad file mode");
  auto line = file_->reader->nextLine();
  if (!line) throw RuntimeError("Input past end of file");
  return *line;
}

bool Console::atEndOfFile() const { return !file_ || !file_->reader || file_->reader->atEnd(); }

void Console::writeLine(std::string_view text) {
  if (!file_ || !file_->output) throw RuntimeError("Bad file mode");
  // Each line reaches the file before the next statement runs.
  const dos::UniqueFd fd = dosCall([&] { return d_.files.openForAppending(file_->path); });
  const int err = dos::host_io::writeAll(fd.get(), std::string(text) + "\r\n");
  if (err != 0) throw hostFailure(err);
}

void Console::writeItems(const std::vector<Item>& items) { writeLine(writeForm(items)); }

void Console::closeAll() { file_.reset(); }

void Console::writeFileAtomically(std::string_view name, const std::vector<std::string>& lines) {
  closeAll();
  std::string content;
  for (const auto& line : lines) content += line + "\r\n";
  // Only the shell's own files (its settings, the hand-off batch) are written this way: that
  // is not a command, and no restriction level refuses it.
  const dos::FileSystem::Unrestricted own(d_.files);
  dosCall([&] {
    dos::NewContent file = d_.files.writeFile(d_.files.absolute(name));
    if (const int err = dos::host_io::writeAll(file.fd(), content)) {
      throw dos::DosError(dos::hostError(err));
    }
    file.commit();
    return 0;
  });
}

// DOS

void Console::deleteFiles(std::string_view name) {
  dosCall([&] { return d_.files.deleteFiles(name); });
}

void Console::changeDirectory(std::string_view path) {
  dosCall([&] { d_.files.changeDirectory(path); });
}

void Console::makeDirectory(std::string_view path) {
  dosCall([&] { d_.files.makeDirectory(path); });
}

void Console::removeDirectory(std::string_view path) {
  dosCall([&] { d_.files.removeDirectory(path); });
}

std::string Console::queryCurrentDirectory() const { return d_.files.queryCurrentDirectory(); }

void Console::runCommand(std::string_view commandLine) {
  if (!d_.runCommand) throw RuntimeError("Illegal function call");
  d_.runCommand(commandLine);
}

void Console::endProgram(int exitCode) {
  closeAll();
  endRequested_ = true;
  throw ProgramEnd{exitCode};
}

void Console::errorStop(std::string_view message) {
  closeAll();
  machine::Screen& s = d_.screen;
  if (s.cursorColumn() != 1 || s.cursorPastEnd()) s.lineEnd();
  // A stable code location per message, as a real program's would be.
  unsigned hash = 0;
  for (char c : message) hash = hash * 31 + static_cast<unsigned char>(c);
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", 0x1000 + (hash >> 20) % 0x4000,
                hash & 0xFFFF);
  s.printText(std::string(message) + " in module VEX30    at address " + address);
  s.lineEnd();
  if (!d_.redirected) {
    s.lineEnd();
    s.printText("Hit any key to return to system");
    d_.keyboard.pause(100);
    d_.keyboard.flush();
    d_.keyboard.wait();
    d_.keyboard.flush();
    s.lineEnd();
  }
}

}  // namespace vex::console
