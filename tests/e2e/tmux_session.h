// End-to-end tests in a real terminal: a tmux server of its own (a private socket) running
// one command in a detached 80x25 window, with keys sent in and the screen read back.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace vex::test {

struct CommandResult {
  int exitCode = -1;  // -1 when it could not run or did not exit normally
  std::string output;
};

// Runs a program directly (no shell between), standard error discarded, and returns its exit
// code and standard output.
inline CommandResult runCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  int out[2];
  if (argv.empty() || ::pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return result;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

class TmuxSession {
 public:
  struct Options {
    int cols = 80;
    int rows = 25;
    std::string term = "tmux-256color";                    // TERM inside the window
    std::vector<std::pair<std::string, std::string>> env;  // more variables for the command
    std::string workingDir;                                // "" for the current folder
  };

  // Starts the server and runs command (argv, no shell) in it. When the command ends, its
  // window stays, so that its last screen and exit status can still be read.
  explicit TmuxSession(const std::vector<std::string>& command) : TmuxSession(command, Options{}) {}
  TmuxSession(const std::vector<std::string>& command, Options options) : options_(options) {
    static std::atomic<int> counter{0};
    socket_ = "vex-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    char path[] = "/tmp/vex-e2e-tmux-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return;
    configPath_ = path;
    std::string config =
        "set -g status off\n"
        "set -g remain-on-exit on\n"
        "set -g remain-on-exit-format \"\"\n"  // no notice over the last screen
        "set -g history-limit 0\n";
    config += "set -g default-terminal \"" + options_.term + "\"\n";
    const bool written =
        ::write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
    ::close(fd);
    if (!written) return;

    std::vector<std::string> args = {"tmux", "-L", socket_, "-f", configPath_};
    args.insert(args.end(), {"new-session", "-d", "-s", "main"});
    args.insert(args.end(),
                {"-x", std::to_string(options_.cols), "-y", std::to_string(options_.rows)});
    if (!options_.workingDir.empty()) {
      args.insert(args.end(), {"-c", options_.workingDir});
    }
    for (const auto& [name, value] : options_.env) {
      args.insert(args.end(), {"-e", name + "=" + value});
    }
    // Through sh's exec, so that tmux always gets several words and runs them without
    // parsing: a path with spaces or quotes stays one argument.
    // The shell stays to write down the exit status: tmux's own record of it is not always
    // there when the pane has died.
    statusPath_ = configPath_ + ".status";
    args.insert(args.end(), {"--", "/bin/sh", "-c",
                             "\"$0\" \"$@\"; echo $? > '" + statusPath_ + "'"});
    args.insert(args.end(), command.begin(), command.end());
    started_ = runCommand(args).exitCode == 0;
    if (started_) socketPath_ = format("#{socket_path}");
  }

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession() { kill(); }

  bool started() const { return started_; }

  // Keys by their tmux names, one key each: "Enter", "Escape", "Up", "Home", "F1", "C-c",
  // "BSpace", "DC" (Delete), "IC" (Insert), "PPage", "NPage".
  void sendKeys(std::initializer_list<std::string> names) { sendKeys(std::vector(names)); }
  void sendKeys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "main"};
    args.insert(args.end(), names.begin(), names.end());
    tmux(args);
  }
  // Text typed as it stands (UTF-8), no key names looked up.
  void sendText(const std::string& text) { tmux({"send-keys", "-t", "main", "-l", "--", text}); }

  // The window as text, one line per row with trailing blanks cut; withColours keeps the
  // SGR sequences that tmux reports.
  std::string capture(bool withColours = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "main"};
    if (withColours) args.push_back("-e");
    return tmux(args).output;
  }
  // The rows of the window, each exactly as wide as the window (UTF-8, blanks padded).
  std::vector<std::string> rows() {
    std::vector<std::string> result;
    const std::string text = capture();
    std::size_t start = 0;
    while (start < text.size() && static_cast<int>(result.size()) < options_.rows) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      result.push_back(padded(text.substr(start, end - start)));
      start = end + 1;
    }
    while (static_cast<int>(result.size()) < options_.rows) result.push_back(padded(""));
    return result;
  }

  // Waits until the window shows text somewhere; false on timeout.
  bool waitForText(const std::string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return waitUntil([&](const std::string& screen) { return screen.find(text) != screen.npos; },
                     timeout);
  }
  // Waits until what the window shows satisfies done; false on timeout.
  bool waitUntil(const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (done(capture())) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Waits for the command to end; false on timeout.
  bool waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (format("#{pane_dead}") == "1") return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // The command's exit status once it has ended; -1 before.
  int exitStatus() {
    if (format("#{pane_dead}") != "1") return -1;
    std::FILE* f = std::fopen(statusPath_.c_str(), "r");
    if (f == nullptr) return -1;
    int status = -1;
    if (std::fscanf(f, "%d", &status) != 1) status = -1;
    std::fclose(f);
    return status;
  }

  struct Cursor {
    int row = 0;  // 1-based, as the screen counts
    int col = 0;
    bool visible = false;
  };
  Cursor cursor() {
    Cursor c;
    const std::string text = format("#{cursor_y} #{cursor_x} #{cursor_flag}");
    int y = 0, x = 0, flag = 0;
    if (std::sscanf(text.c_str(), "%d %d %d", &y, &x, &flag) == 3) {
      c.row = y + 1;
      c.col = x + 1;
      c.visible = flag == 1;
    }
    return c;
  }

  // Resizes the window, which sends the command SIGWINCH.
  void resize(int cols, int rows) {
    options_.cols = cols;
    options_.rows = rows;
    tmux({"resize-window", "-t", "main", "-x", std::to_string(cols), "-y", std::to_string(rows)});
  }

  // Ends the server and everything in it. Idempotent.
  void kill() {
    if (started_) tmux({"kill-server"});
    started_ = false;
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());  // tmux leaves it behind
    socketPath_.clear();
    if (!configPath_.empty()) ::unlink(configPath_.c_str());
    configPath_.clear();
    if (!statusPath_.empty()) ::unlink(statusPath_.c_str());
    statusPath_.clear();
  }

  // Any tmux command on this session's server.
  CommandResult tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    return runCommand(args);
  }

 private:
  std::string format(const std::string& spec) {
    std::string out = tmux({"display-message", "-p", "-t", "main", spec}).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  // Pads a row to the window's width, counting UTF-8 characters.
  std::string padded(std::string row) const {
    int width = 0;
    for (unsigned char c : row) {
      if ((c & 0xC0) != 0x80) ++width;
    }
    if (width < options_.cols) row.append(static_cast<std::size_t>(options_.cols - width), ' ');
    return row;
  }

  Options options_;
  std::string socket_;
  std::string socketPath_;
  std::string configPath_;
  std::string statusPath_;
  bool started_ = false;
};

}  // namespace vex::test
