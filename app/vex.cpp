// vex: parses the host options, boots the DOS personality on the mounted folders and runs
// the launcher, which starts the shell registered as C:\VEX3\VEX30.EXE.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "console/console.h"
#include "core/handoff_batch.h"
#include "core/settings.h"
#include "core/shell.h"
#include "dos/interpreter/interpreter.h"
#include "dos/session.h"
#include "drive_lock.h"
#include "dump.h"
#include "first_boot.h"
#include "first_boot_notice.h"
#include "launcher_chain.h"
#include "machine/headless.h"
#include "machine/key_script.h"
#include "machine/terminal.h"
#include "options.h"
#include "png_dump.h"

namespace {

using namespace vex;

int usageError(const std::string& message) {
  std::fprintf(stderr, "vex: %s\n", message.c_str());
  return 2;
}

std::string loginName() {
  if (const char* user = std::getenv("USER"); user && *user) return user;
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
  return "USER";
}

// C: by default: vex/C in the user's data folder, made on first use.
std::string defaultDriveC() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = ".";
  }
  return base + "/vex/C";
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto parsed = app::parseOptions(argc, argv, &error);
  if (!parsed) return usageError(error);
  const app::Options& options = *parsed;
  if (options.help) {
    std::fputs(app::usageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(app::versionText().c_str(), stdout);
    return 0;
  }
  if (!options.headless && !(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
    return usageError("standard input and output must be a terminal (or use --headless)");
  }

  std::string scriptText;
  if (options.keys) scriptText = *options.keys;
  if (options.keysFile) {
    std::ifstream in(*options.keysFile, std::ios::binary);
    if (!in) return usageError("cannot read the keys file '" + *options.keysFile + "'");
    std::ostringstream text;
    text << in.rdbuf();
    scriptText = text.str();
  }
  machine::KeyScript script = machine::parseKeyScript(scriptText);
  if (!script.error.empty()) return usageError(script.error);
  std::optional<app::ConsoleFont> font;
  if (options.pngFile) {
    font = app::ConsoleFont::load(app::consoleFontPath(), &error);
    if (!font) return usageError(error);
  }

  dos::FileSystem files;
  bool haveC = false;
  for (const auto& [letter, folder] : options.drives) {
    std::error_code ec;
    // A regular file is a disk image; it locks itself against a second vex.
    const bool image = std::filesystem::is_regular_file(folder, ec);
    if (!image && !std::filesystem::is_directory(folder, ec)) {
      return usageError("--drive " + std::string(1, letter) + "=" + folder +
                        ": no such folder or image file");
    }
    try {
      if (image) {
        files.mountImage(letter, std::filesystem::path(folder));
      } else {
        files.mount(letter, folder);
      }
    } catch (const dos::DosError& e) {
      return usageError("--drive " + std::string(1, letter) + "=" + folder + ": " + e.what());
    }
    haveC = haveC || letter == 'C';
  }
  if (!haveC) {
    std::string folder = defaultDriveC();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
      return usageError("cannot make the folder " + folder + " for drive C:");
    }
    try {
      files.mount('C', folder);
    } catch (const dos::DosError& e) {
      return usageError("drive C: at " + folder + ": " + e.what());
    }
  }
  for (char letter : files.drives()) {
    if (files.isImage(letter)) continue;
    std::string folder = files.hostRoot(letter).string();
    if (!app::lockDriveFolder(folder)) {
      return usageError("the folder " + folder + " (drive " + std::string(1, letter) +
                        ":) is in use by another vex; give it another folder with --drive " +
                        std::string(1, letter) + "=DIR");
    }
  }
  files.setCurrentDrive('C');
  const std::optional<std::string> firstBootNotice = app::firstBootAmongFiles(files);
  try {
    app::installShellFolder(files, loginName());
  } catch (const dos::DosError& e) {
    return usageError(std::string("cannot install C:\\VEX3: ") + e.what());
  }
  if (firstBootNotice) std::fprintf(stderr, "vex: %s\n", firstBootNotice->c_str());

  files.setRestriction(core::bootRestriction(files));

  machine::Screen screen;
  machine::Clock clock = options.clock ? machine::Clock(*options.clock) : machine::Clock();
  machine::Random random;

  std::unique_ptr<machine::Keyboard> keyboard;
  machine::Terminal* terminal = nullptr;
  bool dumpFailed = false;
  if (options.headless) {
    // A dump that cannot be written is an error, not a lost screen: EPIPE instead of SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    keyboard = std::make_unique<machine::HeadlessKeyboard>(script.events, [&] {
      dumpFailed = dumpFailed || !app::writeDump(app::dumpScreen(screen, options.dump));
    });
  } else {
    std::string reason;
    auto opened = machine::Terminal::open(screen, reason);
    if (!opened) return usageError(reason);
    terminal = opened.get();
    keyboard = std::move(opened);
  }

  dos::DosSession session(screen, *keyboard, clock, files);
  session.environment.set("COMSPEC", "C:\\COMMAND.COM");
  session.environment.set("PATH", "C:\\");
  // A Ctrl-C typed ahead goes to the shell's prompt, not to the launcher that starts it.
  session.batchFilesWithoutBreakLook = {app::kLauncher, "C:\\VEX3\\SETPATH.BAT",
                                        "C:\\VEX3\\END_DO.BAT"};
  dos::registerCommandProgram(session.programs);
  app::registerVexCommand(session);
  if (!options.headless) session.historyFile = dos::defaultHistoryFile();
  session.programs.add(app::kShellProgramName, [&](dos::DosSession& dosSession, std::string_view) {
    // The launcher runs END_do.bat only when this run of the shell wrote it (errorlevel 0):
    // a batch left by an earlier run stays on disk but is never run again.
    const auto before = app::handoffBatchStamp(files);
    console::Console con(console::ConsoleDevices{screen, *keyboard, clock, random, files,
                                                 [&dosSession](std::string_view line) {
                                                   dos::Interpreter child(dosSession);
                                                   child.runLine(line);
                                                 }});
    const int shellCode = core::runShell(con);
    const auto after = app::handoffBatchStamp(files);
    const bool handedOff = after && after != before;
    if (con.endRequested() && !handedOff && shellCode == 0) throw app::LeaveVex{};
    app::noteShellEnd(shellCode, handedOff);
    return handedOff ? 0 : 1;
  });

  int code = 0;
  try {
    dos::Interpreter interpreter(session);
    if (!options.dos) {
      interpreter.runBatch(app::kLauncher, {});
      app::showReturnHint(session);
      session.out("\r\n");
    }
    code = interpreter.runPrompt();
  } catch (const app::LeaveVex&) {
    code = 0;
  } catch (const machine::ScriptExhausted&) {
    code = 3;
  }
  if (terminal) {
    terminal->restore();
  } else if (font) {
    if (!app::writeScreenPng(screen, *font, *options.pngFile, &error)) return usageError(error);
  } else {
    dumpFailed = dumpFailed || !app::writeDump(app::dumpScreen(screen, options.dump));
  }
  if (dumpFailed) {
    std::fprintf(stderr, "vex: cannot write the screen dump to standard output: %s\n",
                 std::strerror(errno));
    return 2;
  }
  return code;
}
