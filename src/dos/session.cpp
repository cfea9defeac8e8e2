#include "dos/session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>

#include "dos/line_editor.h"

namespace vex::dos {

namespace {

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Where the name's last part begins: after the last backslash, slash or drive colon.
std::size_t lastPartStart(std::string_view name) {
  const std::size_t sep = name.find_last_of("\\/:");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

std::filesystem::path defaultPrintSpool() {
  std::filesystem::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    base = ".";
  }
  return base / "vex" / "print-spool.txt";
}

}  // namespace

Device deviceOf(std::string_view dosName) {
  std::string_view part = dosName.substr(lastPartStart(dosName));
  part = part.substr(0, part.find('.'));
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  const std::string name = upper(part);
  if (name == "NUL") return Device::kNul;
  if (name == "CON") return Device::kCon;
  if (name == "PRN" || name == "LPT1" || name == "LPT2" || name == "LPT3") return Device::kPrn;
  return Device::kNone;
}

bool unusableName(std::string_view dosName) {
  return dosName.empty() || std::any_of(dosName.begin(), dosName.end(), [](char c) {
           return static_cast<unsigned char>(c) < 0x20;
         });
}

struct DosSession::Output {
  enum class Kind { kConsole, kNul, kFile, kBuffer } kind = Kind::kConsole;
  std::ofstream file;
  std::string* buffer = nullptr;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
};

struct DosSession::Input {
  enum class Kind { kConsole, kNul, kFile, kText } kind = Kind::kConsole;
  std::ifstream file;
  std::string text;
  std::size_t position = 0;
};

DosSession::DosSession(machine::Screen& screenRef, machine::Keyboard& keyboardRef,
                       machine::Clock& clockRef, FileSystem& filesRef)
    : screen(screenRef),
      keyboard(keyboardRef),
      clock(clockRef),
      files(filesRef),
      commands(builtins::makeCommandTable()),
      printSpool(defaultPrintSpool()) {}

DosSession::~DosSession() = default;

void DosSession::out(std::string_view bytes) {
  if (outputs_.empty()) {
    screen.writeConsole(bytes);
    return;
  }
  Output& o = *outputs_.back();
  switch (o.kind) {
    case Output::Kind::kConsole:
      screen.writeConsole(bytes);
      break;
    case Output::Kind::kNul:
      break;
    case Output::Kind::kBuffer:
      if (bytes.size() > o.limit - std::min(o.limit, o.buffer->size())) {
        throw DosError(DosErrc::kDiskFull);
      }
      o.buffer->append(bytes);
      break;
    case Output::Kind::kFile:
      o.file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      o.file.flush();
      if (!o.file) throw DosError(DosErrc::kDiskFull);
      break;
  }
}

void DosSession::err(std::string_view bytes) { screen.writeConsole(bytes); }

bool DosSession::outputIsConsole() const {
  return outputs_.empty() || outputs_.back()->kind == Output::Kind::kConsole;
}

bool DosSession::inputIsConsole() const {
  return inputs_.empty() || inputs_.back()->kind == Input::Kind::kConsole;
}

bool DosSession::fileExists(std::string_view dosName) const {
  if (unusableName(dosName)) return false;
  try {
    const std::size_t partStart = lastPartStart(dosName);
    if (deviceOf(dosName) != Device::kNone) {
      // "FOLDER\NUL" exists only where the folder does.
      if (partStart == 0) return true;
      std::string folder(dosName.substr(0, partStart));
      if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') &&
          folder[folder.size() - 2] != ':') {
        folder.pop_back();
      }
      const auto host = files.find(files.absolute(folder));
      return host && std::filesystem::is_directory(*host);
    }
    if (hasWildcards(dosName.substr(partStart))) {
      const auto entries = files.list(dosName, true);
      return std::any_of(entries.begin(), entries.end(),
                         [](const DirEntry& e) { return !e.directory; });
    }
    const auto host = files.find(files.absolute(dosName));
    return host && std::filesystem::is_regular_file(*host);
  } catch (const DosError&) {
    return false;
  } catch (const std::filesystem::filesystem_error&) {
    return false;
  }
}

void DosSession::pushOutput(std::string_view dosName, bool append) {
  auto o = std::make_unique<Output>();
  if (unusableName(dosName) || hasWildcards(dosName)) throw DosError(DosErrc::kBadFileName);
  const std::ios::openmode mode =
      std::ios::binary | std::ios::out | (append ? std::ios::app : std::ios::trunc);
  switch (deviceOf(dosName)) {
    case Device::kNul:
      o->kind = Output::Kind::kNul;
      break;
    case Device::kCon:
      o->kind = Output::Kind::kConsole;
      break;
    case Device::kPrn: {
      o->kind = Output::Kind::kFile;
      std::error_code ec;
      std::filesystem::create_directories(printSpool.parent_path(), ec);
      o->file.open(printSpool, std::ios::binary | std::ios::out | std::ios::app);
      if (!o->file) throw DosError(DosErrc::kNotReady, "Not ready writing device PRN");
      break;
    }
    case Device::kNone: {
      o->kind = Output::Kind::kFile;
      const std::filesystem::path host = files.hostPathForCreate(files.absolute(dosName));
      o->file.open(host, mode);
      if (!o->file) throw DosError(DosErrc::kAccessDenied);
      break;
    }
  }
  outputs_.push_back(std::move(o));
}

void DosSession::pushOutputBuffer(std::string& buffer, std::size_t limit) {
  auto o = std::make_unique<Output>();
  o->kind = Output::Kind::kBuffer;
  o->buffer = &buffer;
  o->limit = limit;
  outputs_.push_back(std::move(o));
}

void DosSession::popOutput() {
  if (!outputs_.empty()) outputs_.pop_back();
}

void DosSession::pushInput(std::string_view dosName) {
  auto in = std::make_unique<Input>();
  if (unusableName(dosName) || hasWildcards(dosName)) throw DosError(DosErrc::kFileNotFound);
  switch (deviceOf(dosName)) {
    case Device::kNul:
    case Device::kPrn:
      in->kind = Input::Kind::kNul;
      break;
    case Device::kCon:
      in->kind = Input::Kind::kConsole;
      break;
    case Device::kNone:
      in->kind = Input::Kind::kFile;
      in->file.open(files.existingFile(dosName), std::ios::binary | std::ios::in);
      if (!in->file) throw DosError(DosErrc::kAccessDenied);
      break;
  }
  inputs_.push_back(std::move(in));
}

void DosSession::pushInputText(std::string text) {
  auto in = std::make_unique<Input>();
  in->kind = Input::Kind::kText;
  in->text = std::move(text);
  inputs_.push_back(std::move(in));
}

void DosSession::popInput() {
  if (!inputs_.empty()) inputs_.pop_back();
}

std::optional<std::string> DosSession::readLine() {
  if (inputIsConsole()) return readConsoleLine(/*commandLine=*/false);
  Input& in = *inputs_.back();
  std::string line;
  switch (in.kind) {
    case Input::Kind::kConsole:
      return readConsoleLine(/*commandLine=*/false);
    case Input::Kind::kNul:
      return std::nullopt;
    case Input::Kind::kText: {
      if (in.position >= in.text.size()) return std::nullopt;
      const std::size_t end = in.text.find('\n', in.position);
      const std::size_t stop = end == std::string::npos ? in.text.size() : end;
      line = in.text.substr(in.position, stop - in.position);
      in.position = end == std::string::npos ? in.text.size() : end + 1;
      break;
    }
    case Input::Kind::kFile: {
      char c = 0;
      bool any = false;
      while (in.file.get(c)) {
        any = true;
        if (c == '\n') break;
        line += c;
      }
      if (!any) return std::nullopt;
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::optional<std::string> DosSession::readCommandLine() {
  if (!inputIsConsole()) return readLine();
  return readConsoleLine(/*commandLine=*/true);
}

std::string DosSession::waitKey() {
  // DOS shows its cursor while it waits for a key (PAUSE, CHOICE, "Abort, Retry").
  screen.setCursorVisible(true);
  std::string key;
  try {
    key = keyboard.wait();
  } catch (...) {
    screen.setCursorVisible(false);
    throw;
  }
  screen.setCursorVisible(false);
  return key;
}

void DosSession::loadHistory() {
  if (historyLoaded_) return;
  historyLoaded_ = true;
  if (historyFile.empty()) return;
  // Only ever offered for recall: nothing read here is run unless typed again.
  if (auto why = history.load(historyFile, kMaxLineLength)) {
    std::string notice = "History file " + historyFile.string() + " ignored: " + *why;
    if (notice.size() >= machine::kCols) notice = "History file ignored: " + *why;
    historyFile.clear();  // never overwrite what we did not write
    // The notice goes above the prompt, which is drawn again below it.
    const int row = screen.cursorRow();
    const int promptEnd = screen.cursorPastEnd() ? 0 : screen.cursorColumn() - 1;
    std::vector<machine::Cell> prompt;
    for (int col = 1; col <= promptEnd; ++col) prompt.push_back(screen.at(row, col));
    if (promptEnd > 0) screen.writeConsole("\r\n");
    screen.writeConsole(notice + "\r\n");
    const int now = screen.cursorRow();
    for (int col = 1; col <= promptEnd; ++col) {
      screen.put(now, col, prompt[static_cast<std::size_t>(col - 1)]);
    }
    screen.locate(now, promptEnd + 1);
  }
}

std::optional<std::string> DosSession::readConsoleLine(bool commandLine) {
  LineEditor::Services services{screen, keyboard, lastLine_};
  if (commandLine) {
    loadHistory();
    services.history = &history;
    services.files = &files;
  }
  std::string line = LineEditor(services, kMaxLineLength).read();
  if (commandLine) {
    history.add(line);
    if (!historyFile.empty()) history.save(historyFile);
  }
  return line;
}

DosSession::Redirection::~Redirection() {
  for (; outputs_ > 0; --outputs_) session_.popOutput();
  for (; inputs_ > 0; --inputs_) session_.popInput();
}

void DosSession::Redirection::output(std::string_view dosName, bool append) {
  session_.pushOutput(dosName, append);
  ++outputs_;
}

void DosSession::Redirection::input(std::string_view dosName) {
  session_.pushInput(dosName);
  ++inputs_;
}

}  // namespace vex::dos
