#include "commands/disk_wrappers.h"

#include "core/dispatcher.h"
#include "core/home_screen.h"

namespace vex::commands {

namespace {

using core::Shell;
using core::Step;

const std::string& verifySwitch(const Shell& shell) {
  return core::tableEntry(shell.tables.verifySwitchTable, shell.settings.verifyOnCopy);
}

// Runs report lines inside the shell, then a key and the home screen. The lines are tested
// first, all of them: a refused one stops the whole run before anything has run.
Step runInShell(Shell& shell, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (core::lineRefused(shell, line)) return Step{&core::refuseCommand};
  }
  for (const std::string& line : lines) shell.con.runCommand(line);
  core::waitForAnyKey(shell);
  return homeScreen();
}

}  // namespace

// Line builders

std::string dirLine(const core::Settings& s, std::string_view attributeSwitch) {
  return joined({"DIR ", s.dirFormatSwitch, " ", s.dirCompressSwitch, attributeSwitch, " /O",
                 s.dirGroupSwitch, s.dirOrderSwitch, s.dirSortLetter, " ", s.dirPageSwitch});
}

bool diskcopyDriveAccepted(std::string_view answer) {
  const std::string lower = console::toLower(answer);
  return lower == "a" || lower == "b";
}

std::string diskcopyLine(std::string_view drive, std::string_view verify) {
  return joined({"DISKCOPY ", drive, ": ", verify});
}

std::string compareLine(std::string_view first, std::string_view second,
                        std::string_view caseAnswer, std::string_view numbersAnswer) {
  // Compared as typed: a lower-case n or y is neither answer.
  return joined({"FC ", first, " ", second, caseAnswer == "N" ? "" : " /C",
                 numbersAnswer == "Y" ? " /N" : ""});
}

std::string formatDrive(std::string_view answer) {
  return console::toUpper(firstCharacter(answer));
}

std::string formatLine(std::string_view drive, std::string_view quickAnswer,
                       std::string_view undoAnswer, std::string_view systemAnswer) {
  return joined({"FORMAT ", drive, ":", console::toUpper(quickAnswer) == "Y" ? " /Q" : "",
                 console::toUpper(undoAnswer) == "N" ? " /U" : "",
                 console::toUpper(systemAnswer) == "Y" ? " /S" : ""});
}

std::string quickFormatLine(std::string_view floppyName) {
  return joined({"FORMAT ", floppyName, ": /Q /U"});
}

std::string labelLine(std::string_view answer) {
  return joined({"LABEL ", firstCharacter(answer), ": "});
}

std::string moduleReportLine(std::string_view moduleName) {
  return joined({"MEM /M:", moduleName, " /P"});
}

std::vector<std::string> sysLines(const SysAnswers& answers) {
  const std::string choice = console::toLower(answers.choice.empty() ? "D" : answers.choice);
  const std::string source = answers.source.empty() ? "C" : firstCharacter(answers.source);
  const std::string target = firstCharacter(answers.target) + ":";
  const std::string startup = console::toLower(answers.startup.empty() ? "N" : answers.startup);
  std::vector<std::string> lines;
  if (choice == "d" || choice == "b") lines.push_back("SYS " + source + ": " + target);
  if (choice == "v" || choice == "b") {
    for (const char* file : {"vex.bat", "vex30.exe", "setup.dat", "password.dat"}) {
      lines.push_back(joined({"copy c:\\VEX3\\", file, " ", target}));
    }
  }
  if (startup == "y") {
    lines.push_back("copy c:\\VEX3\\setpath.bat " + target);
    lines.push_back("copy " + source + ":\\autoexec.bat " + target);
    lines.push_back("copy " + source + ":\\config.sys " + target);
  }
  return lines;
}

// The wrappers

WrapperOutcome dirWrapper(Shell& shell) { return handOff(shell, dirLine(shell.settings, "")); }

WrapperOutcome dirHiddenWrapper(Shell& shell) {
  return handOff(shell, dirLine(shell.settings, " /AH"));
}

WrapperOutcome dirSystemWrapper(Shell& shell) {
  return handOff(shell, dirLine(shell.settings, " /AS"));
}

WrapperOutcome diskcopyWrapper(Shell& shell) {
  std::string drive;
  if (shell.settings.floppyCount > 1) {
    drive = ask(shell, "Drive A: or B:(AB)", true);
    if (!diskcopyDriveAccepted(drive)) return homeScreen();
  } else {
    drive = shell.settings.floppyName[1];
  }
  return handOff(shell, diskcopyLine(drive, verifySwitch(shell)));
}

WrapperOutcome verifyWrapper(Shell& shell) {
  std::string first = ask(shell, "File 1:", false);
  std::string second = ask(shell, "File 2:", false);
  std::string caseAnswer = ask(shell, "Ignore Lettercase (YN, Default=Y)", true);
  std::string numbersAnswer = ask(shell, "Show linenumbers on compare (YN, Default=N)", true);
  return handOff(shell, compareLine(first, second, caseAnswer, numbersAnswer));
}

WrapperOutcome diskStatusWrapper(Shell& shell) { return handOff(shell, "FDISK /STATUS"); }

WrapperOutcome formatWrapper(Shell& shell) {
  const std::string drive = formatDrive(ask(shell, "Which drive to format", true));
  if (drive == "C") {
    std::string sure = ask(shell, "Are you sure to format Hard Drive(YN)", true);
    if (console::toUpper(sure) == "N") {
      shell.con.printText("Command cancelled)");
      return homeScreen();
    }
  }
  std::string quick = ask(shell, "Do quick(YN, Default=N)", true);
  std::string undo = ask(shell, "Can Undo(YN, Default=Y)", true);
  std::string system = ask(shell, "Make DOS-System disk(YN, Default=N)", true);
  return handOff(shell, formatLine(drive, quick, undo, system));
}

WrapperOutcome quickFormatWrapper(Shell& shell) {
  return handOff(shell, quickFormatLine(shell.settings.floppyName[1]));
}

WrapperOutcome labelWrapper(Shell& shell) {
  return handOff(shell, labelLine(ask(shell, "Drive", true)));
}

WrapperOutcome memoryWrapper(Shell& shell) { return handOff(shell, "MEM"); }

WrapperOutcome memoryReportWrapper(Shell& shell) { return runInShell(shell, {"MEM"}); }

WrapperOutcome memoryClassWrapper(Shell& shell) { return runInShell(shell, {"MEM /C /P"}); }

WrapperOutcome memoryModuleWrapper(Shell& shell) {
  std::string name = ask(shell, "Module Name:", false);
  if (name.empty()) return homeScreen();
  return runInShell(shell, {moduleReportLine(name)});
}

WrapperOutcome memoryDebugWrapper(Shell& shell) { return runInShell(shell, {"MEM /D /P"}); }

WrapperOutcome sysWrapper(Shell& shell) {
  SysAnswers answers;
  answers.choice = ask(shell, "Move DOS, VEX or Both (DVB, Default=D)", true);
  answers.source = ask(shell, "Move from drive: (Default=C)", false);
  answers.target = ask(shell, "Move to drive:", false);
  answers.startup = ask(shell, "Move Startup files(YN, Default=N)", true);
  return runInShell(shell, sysLines(answers));
}

}  // namespace vex::commands
