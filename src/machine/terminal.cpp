#include "machine/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "machine/cp437.h"

namespace vex::machine {

namespace {

constexpr int kFatalSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kFatalCount = std::size(kFatalSignals);

// Leaving: colours reset, autowrap and cursor back, the cursor on a fresh line below the
// 25 rows so that the last screen stays in view above the user's prompt.
constexpr std::string_view kLeave = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[25;1H\r\n";
// Entering: autowrap off, so that drawing column 80 never scrolls the terminal.
constexpr std::string_view kEnter = "\x1b[?7l";

constexpr char kWakeResize = 'w';
constexpr char kWakeContinue = 'c';

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kPolls = static_cast<std::int64_t>(kPollsPerSecond);
// One wait never sleeps longer than this; the caller asks again for the rest.
constexpr std::uint64_t kMaxPollsPerWait = kPollsPerSecond * 3600;
// At most 50 ms of oversleeping is carried into the next wait.
constexpr std::int64_t kOversleepCarry = kNsPerSecond * kPolls / 20;

// What the signal handlers need to give the terminal back. A handler may only use
// async-signal-safe calls, so this is plain data set up before the handlers go in; it is
// process-wide because signals are.
struct SignalRestore {
  volatile std::sig_atomic_t armed = 0;
  int inFd = -1;
  int outFd = -1;
  int wakeWrite = -1;
  termios saved{};
  struct sigaction previous[kFatalCount] {};
  struct sigaction previousWinch {};
  struct sigaction previousCont {};
};

SignalRestore gRestore;
std::atomic<bool> gTerminalOpen{false};

void onFatalSignal(int sig) {
  const int savedErrno = errno;
  if (gRestore.armed) {
    gRestore.armed = 0;
    [[maybe_unused]] ssize_t written = ::write(gRestore.outFd, kLeave.data(), kLeave.size());
    ::tcsetattr(gRestore.inFd, TCSANOW, &gRestore.saved);
  }
  // Back to what was there before us, then again: the default action ends the process.
  for (std::size_t i = 0; i < kFatalCount; ++i) {
    if (kFatalSignals[i] == sig) ::sigaction(sig, &gRestore.previous[i], nullptr);
  }
  ::raise(sig);
  errno = savedErrno;
}

void wake(char why) {
  const int savedErrno = errno;
  [[maybe_unused]] ssize_t written = ::write(gRestore.wakeWrite, &why, 1);
  errno = savedErrno;
}

void onResize(int) { wake(kWakeResize); }
void onContinue(int) { wake(kWakeContinue); }

void installHandlers() {
  struct sigaction fatal {};
  fatal.sa_handler = onFatalSignal;
  sigemptyset(&fatal.sa_mask);
  for (int sig : kFatalSignals) sigaddset(&fatal.sa_mask, sig);
  for (std::size_t i = 0; i < kFatalCount; ++i) {
    ::sigaction(kFatalSignals[i], nullptr, &gRestore.previous[i]);
    // A signal the user chose to ignore (nohup) stays ignored.
    if (gRestore.previous[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kFatalSignals[i], &fatal, nullptr);
  }
  struct sigaction wakeAction {};
  sigemptyset(&wakeAction.sa_mask);
  wakeAction.sa_flags = SA_RESTART;
  wakeAction.sa_handler = onResize;
  ::sigaction(SIGWINCH, &wakeAction, &gRestore.previousWinch);
  wakeAction.sa_handler = onContinue;
  ::sigaction(SIGCONT, &wakeAction, &gRestore.previousCont);
}

void removeHandlers() {
  for (std::size_t i = 0; i < kFatalCount; ++i) {
    ::sigaction(kFatalSignals[i], &gRestore.previous[i], nullptr);
  }
  ::sigaction(SIGWINCH, &gRestore.previousWinch, nullptr);
  ::sigaction(SIGCONT, &gRestore.previousCont, nullptr);
}

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI has them the other way round.
int ansiColor(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

struct TerminalSize {
  int cols = 0;
  int rows = 0;
};

TerminalSize querySize(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_col, ws.ws_row};
}

// A terminal that reports no size is taken to fit.
bool fits(TerminalSize size) {
  if (size.cols == 0 || size.rows == 0) return true;
  return size.cols >= kCols && size.rows >= kRows;
}

}  // namespace

bool termHasSixteenColors(std::string_view term) {
  static constexpr std::string_view kKnown[] = {"256color", "xterm", "screen",
                                                "tmux",     "rxvt",  "linux"};
  return std::any_of(std::begin(kKnown), std::end(kKnown),
                     [&](std::string_view known) { return term.find(known) != term.npos; });
}

// ---- FrameRenderer ----

void FrameRenderer::invalidate() {
  valid_ = false;
  cursorVisible_ = -1;
}

void FrameRenderer::moveTo(std::string& out, int row, int col) {
  if (row == row_ && col == col_) return;
  out += "\x1b[";
  appendNumber(out, row);
  out += ';';
  appendNumber(out, col);
  out += 'H';
  row_ = row;
  col_ = col;
}

void FrameRenderer::setAttribute(std::string& out, std::uint8_t attr) {
  if (attr == attr_) return;
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  out += "\x1b[";
  if (sixteenColors_) {
    appendNumber(out, fg < 8 ? 30 + ansiColor(fg) : 90 + ansiColor(fg - 8));
  } else {
    out += fg < 8 ? "22;" : "1;";
    appendNumber(out, 30 + ansiColor(fg & 7));
  }
  out += ';';
  appendNumber(out, 40 + ansiColor(bg));
  out += 'm';
  attr_ = attr;
}

std::string FrameRenderer::render(Screen& screen) {
  std::string out;
  const bool full = !valid_;
  if (full) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    attr_ = -1;
    row_ = 1;
    col_ = 1;
  }
  for (int row = 1; row <= kRows; ++row) {
    if (!full && !screen.rowDirty(row)) continue;
    for (int col = 1; col <= kCols; ++col) {
      const Cell& cell = screen.at(row, col);
      Cell& shown = shown_[(row - 1) * kCols + (col - 1)];
      if (!full && cell == shown) continue;
      moveTo(out, row, col);
      setAttribute(out, cell.attr);
      appendUtf8(out, cell.ch == 0 ? U' ' : cp437ToUnicode(cell.ch));
      shown = cell;
      // Where the cursor rests after the last column differs between terminals.
      if (col < kCols) {
        col_ = col + 1;
      } else {
        row_ = col_ = 0;
      }
    }
  }
  valid_ = true;

  if (!screen.cursorVisible()) {
    if (cursorVisible_ != 0) {
      out += "\x1b[?25l";
      cursorVisible_ = 0;
    }
  } else {
    moveTo(out, screen.cursorRow(), screen.cursorColumn());
    if (cursorVisible_ != 1) {
      out += "\x1b[?25h";
      cursorVisible_ = 1;
    }
    if (screen.cursorShape() != shape_) {
      out += screen.cursorShape() == CursorShape::kBlock ? "\x1b[2 q" : "\x1b[4 q";
      shape_ = screen.cursorShape();
      shapeSent_ = true;
    }
  }
  screen.clearDamage();
  return out;
}

// ---- Terminal ----

std::unique_ptr<Terminal> Terminal::open(Screen& screen, std::string& error) {
  const char* term = std::getenv("TERM");
  std::string type = term ? term : "";
  const char* colorTerm = std::getenv("COLORTERM");
  if (colorTerm && *colorTerm) type += " 256color";  // a terminal that says so has colours
  return openOn(screen, STDIN_FILENO, STDOUT_FILENO, type, error);
}

std::unique_ptr<Terminal> Terminal::openOn(Screen& screen, int inFd, int outFd,
                                           std::string_view term, std::string& error) {
  if (!::isatty(inFd)) {
    error = "standard input is not a terminal";
    return nullptr;
  }
  if (!::isatty(outFd)) {
    error = "standard output is not a terminal";
    return nullptr;
  }
  if (gTerminalOpen.exchange(true)) {
    error = "the terminal is already in use";
    return nullptr;
  }
  termios saved{};
  if (::tcgetattr(inFd, &saved) != 0) {
    gTerminalOpen = false;
    error = "cannot read the terminal's settings";
    return nullptr;
  }
  int wakePipe[2];
  if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gTerminalOpen = false;
    error = "cannot make a pipe for signals";
    return nullptr;
  }
  gRestore.inFd = inFd;
  gRestore.outFd = outFd;
  gRestore.wakeWrite = wakePipe[1];
  gRestore.saved = saved;
  std::unique_ptr<Terminal> terminal(
      new Terminal(screen, inFd, outFd, termHasSixteenColors(term), wakePipe[0]));
  installHandlers();
  gRestore.armed = 1;
  terminal->enterRawMode();
  terminal->askForTheSize();
  terminal->present();
  return terminal;
}

Terminal::Terminal(Screen& screen, int inFd, int outFd, bool sixteenColors, int wakeRead)
    : screen_(screen),
      inFd_(inFd),
      outFd_(outFd),
      wakeRead_(wakeRead),
      renderer_(sixteenColors),
      wallClockNs_([] {
        timespec real{};
        ::clock_gettime(CLOCK_REALTIME, &real);
        return static_cast<std::int64_t>(real.tv_sec) * kNsPerSecond + real.tv_nsec;
      }) {
  const TerminalSize size = querySize(outFd_);
  cols_ = size.cols;
  rows_ = size.rows;
}

Terminal::~Terminal() { restore(); }

void Terminal::enterRawMode() {
  termios raw = gRestore.saved;
  raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cflag &= ~CSIZE;
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(inFd_, TCSANOW, &raw);
  writeAll(kEnter);
  renderer_.invalidate();
}

void Terminal::restore() {
  if (restored_) return;
  present();
  restored_ = true;
  // A signal now waits until the terminal is back and the old handlers are in again.
  sigset_t fatal, before;
  sigemptyset(&fatal);
  for (int sig : kFatalSignals) sigaddset(&fatal, sig);
  ::sigprocmask(SIG_BLOCK, &fatal, &before);
  gRestore.armed = 0;
  removeHandlers();
  if (renderer_.cursorShapeSent()) writeAll("\x1b[0 q");
  if (sizeAsked_) {
    writeAll("\x1b[8;" + std::to_string(sizeBefore_.rows) + ";" + std::to_string(sizeBefore_.cols) +
             "t");
  }
  writeAll(kLeave);
  ::tcsetattr(inFd_, TCSADRAIN, &gRestore.saved);
  ::close(wakeRead_);
  ::close(gRestore.wakeWrite);
  gRestore.wakeWrite = -1;
  gTerminalOpen = false;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool Terminal::sizeOk() const { return fits({cols_, rows_}); }

void Terminal::askForTheSize() {
  if (sizeOk()) return;
  // The xterm window-size request; terminals that do not resize ignore it and the notice stays.
  sizeAsked_ = true;
  sizeBefore_ = {cols_, rows_};
  writeAll("\x1b[8;" + std::to_string(std::max(rows_, kRows)) + ";" +
           std::to_string(std::max(cols_, kCols)) + "t");
}

void Terminal::redrawAll() { renderer_.invalidate(); }

void Terminal::setWallClock(std::function<std::int64_t()> nowNs) {
  wallClockNs_ = std::move(nowNs);
}

void Terminal::present() {
  if (restored_) return;
  if (!sizeOk()) {
    if (!messageShown_ || messageCols_ != cols_ || messageRows_ != rows_) {
      const auto fit = [&](std::string line) {
        line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(cols_)));
        return line;
      };
      writeAll("\x1b[0m\x1b[H\x1b[2J" +
               fit("VEX needs a terminal of at least 80x25 (this one is " + std::to_string(cols_) +
                   "x" + std::to_string(rows_) + ")") +
               (rows_ > 1 ? "\r\n" + fit("Make it bigger to go on, or press Ctrl-C to leave.")
                          : std::string()));
      messageShown_ = true;
      messageCols_ = cols_;
      messageRows_ = rows_;
    }
    renderer_.invalidate();
    screen_.clearDamage();
    return;
  }
  messageShown_ = false;
  const std::string frame = renderer_.render(screen_);
  if (!frame.empty()) writeAll(frame);
}

void Terminal::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(outFd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone; a hang-up ends us soon
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::int64_t Terminal::nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             SteadyClock::now().time_since_epoch())
      .count();
}

void Terminal::hangUp() {
  // Nobody is left to type: end as a hang-up would.
  restore();
  ::signal(SIGHUP, SIG_DFL);
  ::raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

void Terminal::acceptKey(std::string key) {
  if (sizeOk()) {
    keys_.push_back(std::move(key));
    return;
  }
  // Behind the size notice nothing is seen, so nothing is typed; Ctrl-C leaves as SIGINT would.
  if (key == std::string(1, keys::kCtrlC)) {
    restore();
    ::signal(SIGINT, SIG_DFL);
    ::raise(SIGINT);
    std::_Exit(128 + SIGINT);
  }
}

void Terminal::readInput() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(inFd_, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return;
      hangUp();
    }
    if (n <= 0) return;
    for (auto& key :
         decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), nowMs())) {
      acceptKey(std::move(key));
    }
    if (static_cast<std::size_t>(n) < sizeof buffer) return;
  }
}

void Terminal::tickDecoder() {
  for (auto& key : decoder_.tick(nowMs())) acceptKey(std::move(key));
}

void Terminal::handleWakeups() {
  char why[64];
  ssize_t n;
  while ((n = ::read(wakeRead_, why, sizeof why)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (why[i] == kWakeContinue) enterRawMode();  // the shell may have reset the terminal
      if (why[i] == kWakeResize) {
        const TerminalSize size = querySize(outFd_);
        cols_ = size.cols;
        rows_ = size.rows;
        renderer_.invalidate();
      }
    }
  }
  present();
}

void Terminal::sleepOnce(std::optional<SteadyClock::time_point> until, bool readKeys) {
  if (readKeys) {
    if (const auto escDeadline = decoder_.deadlineMs()) {
      const SteadyClock::time_point escAt{std::chrono::milliseconds(*escDeadline)};
      until = until ? std::min(*until, escAt) : escAt;
    }
  }
  timespec timeout{};
  timespec* timeoutPtr = nullptr;
  if (until) {
    const auto left = *until - SteadyClock::now();
    std::int64_t leftNs = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    leftNs = std::clamp<std::int64_t>(leftNs, 0, 24 * 3600 * kNsPerSecond);
    timeout.tv_sec = static_cast<time_t>(leftNs / kNsPerSecond);
    timeout.tv_nsec = static_cast<long>(leftNs % kNsPerSecond);
    timeoutPtr = &timeout;
  }
  pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {inFd_, POLLIN, 0}};
  const int ready = ::ppoll(fds, readKeys ? 2 : 1, timeoutPtr, nullptr);
  if (ready < 0) return;  // a signal: the caller looks again
  if (fds[0].revents & POLLIN) handleWakeups();
  if (readKeys) {
    // A hung-up terminal may still read as ready, with nothing ever to read.
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) hangUp();
    if (fds[1].revents & POLLIN) readInput();
    tickDecoder();
  }
}

std::string Terminal::takeKey() {
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string Terminal::poll() {
  present();
  if (keys_.empty()) sleepOnce(SteadyClock::now(), true);
  return keys_.empty() ? std::string() : takeKey();
}

std::string Terminal::wait() {
  present();
  while (keys_.empty()) sleepOnce(std::nullopt, true);
  return takeKey();
}

IdleWait Terminal::waitIdle(std::uint64_t maxIdlePolls, bool wakeOnMinute) {
  present();
  const auto start = SteadyClock::now();
  if (keys_.empty()) sleepOnce(start, true);
  const std::int64_t maxPolls =
      static_cast<std::int64_t>(std::clamp<std::uint64_t>(maxIdlePolls, 1, kMaxPollsPerWait));
  // The deadline is fixed once, from the start and what earlier waits left over, so that
  // wake-ups on the way (a resize, half an escape sequence) do not stretch the wait.
  const std::int64_t waitNs = (maxPolls * kNsPerSecond - idleCarry_ + kPolls - 1) / kPolls;
  const auto deadline = start + std::chrono::nanoseconds(std::max<std::int64_t>(waitNs, 0));
  auto until = deadline;
  if (wakeOnMinute) {
    const std::int64_t intoMinuteNs = wallClockNs_() % (60 * kNsPerSecond);
    // A millisecond past the boundary, so that the clock read then shows the new minute.
    const auto toMinute = std::chrono::nanoseconds(60 * kNsPerSecond - intoMinuteNs + 1'000'000);
    until = std::min(until, start + toMinute);
  }
  while (keys_.empty() && SteadyClock::now() < until) sleepOnce(until, true);
  const std::int64_t elapsedNs =
      std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - start).count();
  IdleWait result;
  if (!keys_.empty()) {
    result.key = takeKey();
    result.idlePolls = static_cast<std::uint64_t>(elapsedNs * kPolls / kNsPerSecond);
    idleCarry_ = 0;
    return result;
  }
  const std::int64_t total = elapsedNs * kPolls + idleCarry_;
  std::int64_t polls = total / kNsPerSecond;
  if (polls < 1) {
    polls = 1;
    idleCarry_ = std::max(total - kNsPerSecond, -kNsPerSecond);
  } else if (polls > maxPolls) {
    // Timer slack is paid back by the next wait; a long stall (a suspend) is not.
    idleCarry_ = std::min(total - maxPolls * kNsPerSecond, kOversleepCarry);
    polls = maxPolls;
  } else {
    idleCarry_ = total - polls * kNsPerSecond;
  }
  result.idlePolls = static_cast<std::uint64_t>(polls);
  return result;
}

void Terminal::pause(int milliseconds) {
  present();
  const auto until = SteadyClock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  while (SteadyClock::now() < until) sleepOnce(until, false);
}

bool Terminal::takeBreak() {
  // A command that prints a line a microsecond looks as often: the terminal is read and
  // drawn at most once a frame, and the next wait draws the last frame.
  constexpr auto kFrame = std::chrono::milliseconds(16);
  const auto now = SteadyClock::now();
  if (now - lastLook_ < kFrame) return false;
  lastLook_ = now;
  present();
  sleepOnce(now, true);
  const auto isKey = [](char c) {
    return [c](const std::string& key) { return key.size() == 1 && key[0] == c; };
  };
  if (const auto pauseKey = std::find_if(keys_.begin(), keys_.end(), isKey(keys::kCtrlS));
      pauseKey != keys_.end()) {
    keys_.erase(pauseKey);
    const std::string next = wait();
    if (next.size() == 1 && next[0] == keys::kCtrlC) return true;
  }
  const auto ctrlC = std::find_if(keys_.begin(), keys_.end(), isKey(keys::kCtrlC));
  if (ctrlC == keys_.end()) return false;
  keys_.erase(ctrlC);
  return true;
}

void Terminal::flush() {
  ::tcflush(inFd_, TCIFLUSH);
  keys_.clear();
  decoder_.reset();
}

}  // namespace vex::machine
