#include "commands/file_wrappers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "commands/file_viewer.h"
#include "core/dispatcher.h"
#include "core/home_screen.h"
#include "dos/fs/host_io.h"

namespace vex::commands {

namespace {

using core::Shell;
using core::Step;

console::RuntimeError dosFailure(const dos::DosError& error) {
  return console::RuntimeError(console::runtimeMessage(error));
}

struct DirectoryCommand {
  const char* prompt;
  const char* dosWord;  // the DOS command the filter knows it by
  void (console::Console::*operation)(std::string_view);
};

WrapperOutcome directoryWrapper(Shell& shell, const DirectoryCommand& command) {
  std::optional<std::string> argument = directoryArgument(shell.commandLine);
  if (!argument) argument = ask(shell, command.prompt, false);
  if (core::lineRefused(shell, std::string(command.dosWord) + " " + *argument)) {
    return Step{&core::refuseCommand};
  }
  try {
    (shell.con.*command.operation)(*argument);
  } catch (const console::RuntimeError& error) {
    return reportFailure(shell, error.what());
  }
  return homeScreen();
}

// DESTROY's work on one file: the old content overwritten where it lies and flushed, then
// the NUL line, then the delete, which keeps no copy for UNDELETE.
void destroyFile(console::Console& con, const std::string& name) {
  // A wildcard would make the delete below reach other files.
  if (dos::hasWildcards(name)) throw console::RuntimeError("Bad file name");
  dos::FileSystem& files = con.files();
  try {
    files.overwriteWithZeros(files.absolute(name));
  } catch (const dos::DosError& error) {
    throw dosFailure(error);
  }
  con.openForOutput(name);
  con.writeLine(std::string(1, '\0'));
  con.closeAll();
  try {
    files.deleteFiles(name, /*bypassStore=*/true);
  } catch (const dos::DosError& error) {
    throw dosFailure(error);
  }
}

}  // namespace

// Line builders

std::string copyLine(std::string_view source, std::string_view target,
                     std::string_view verifySwitch) {
  return joined({"COPY ", source, " ", target, verifySwitch});
}

std::string moveLine(std::string_view source, std::string_view target) {
  return joined({"MOVE ", source, " ", target});
}

std::string attribSwitches(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    if (c == '-' || c == '+') out += ' ';
    out += c;
  }
  return out;
}

std::string attribLine(std::string_view files, std::string_view typedAttributes,
                       std::string_view allAnswer) {
  return joined(
      {"ATTRIB ", files, attribSwitches(typedAttributes), confirmedYes(allAnswer) ? " /S" : ""});
}

std::string combineLine(std::string_view first, std::string_view second, std::string_view target) {
  return joined({"COPY ", first, "+", second, " ", target});
}

std::string addFileLine(std::string_view file, std::string_view target) {
  return joined({"TYPE ", file, ">>", target});
}

std::string toFileLine(std::string_view name) { return joined({"COPY CON ", name}); }

std::string printLine(std::string_view name) { return joined({"PRINT ", name}); }

std::string deltreeLine(std::string_view tree) { return joined({"DELTREE ", tree}); }

std::string renameLine(std::string_view oldName, std::string_view newName) {
  return joined({"REN ", oldName, " ", newName});
}

std::string sortLine(std::string_view input, std::string_view output, std::string_view order,
                     float column) {
  std::string orderSwitch = console::toLower(order) == "d" ? " /R" : "";
  // The number form without its sign slot, so -3 gives 3 as well.
  std::string columnSwitch = column == 0 ? "" : " /+" + console::numberText(column).substr(1);
  return joined({"SORT", orderSwitch, columnSwitch, " ", input, " > ", output});
}

std::string undeleteLine(std::string_view files) { return joined({"UNDELETE ", files}); }

bool confirmedYes(std::string_view answer) { return console::toLower(answer) == "y"; }

std::optional<std::string> directoryArgument(std::string_view commandLine) {
  if (commandLine.size() <= 2) return std::nullopt;
  std::string_view argument = commandLine.substr(2);
  if (argument.front() == ' ') argument.remove_prefix(1);
  return std::string(argument);
}

// The wrappers

WrapperOutcome copyWrapper(Shell& shell) {
  shell.con.printText("Command: Copy");
  std::string source = ask(shell, "From:", true);
  std::string target = ask(shell, "To:", true);
  shell.commandWord = "COPY";
  return handOff(shell, copyLine(source, target,
                                 core::tableEntry(shell.tables.verifySwitchTable,
                                                  shell.settings.verifyOnCopy)));
}

WrapperOutcome moveWrapper(Shell& shell) {
  shell.con.printText("Command: Move");
  std::string source = ask(shell, "From:", true);
  std::string target = ask(shell, "To:", true);
  shell.commandWord = "MOVE";
  return handOff(shell, moveLine(source, target));
}

WrapperOutcome deleteWrapper(Shell& shell) {
  console::Console& con = shell.con;
  con.printText("Command: Delete");
  std::string files = ask(shell, "File:", true);
  con.printText("");
  std::string answer = ask(shell, "Are you sure(YN)", true);
  if (!confirmedYes(answer)) {
    con.printText("Command Cancelled");
    return homeScreen();
  }
  if (core::lineRefused(shell, "DEL " + files)) return Step{&core::refuseCommand};
  try {
    con.deleteFiles(files);
  } catch (const console::RuntimeError& error) {
    return reportFailure(shell, error.what());
  }
  return homeScreen();
}

WrapperOutcome changeDirectoryWrapper(Shell& shell) {
  return directoryWrapper(shell,
                          {"Change to directory:", "CD", &console::Console::changeDirectory});
}

WrapperOutcome removeDirectoryWrapper(Shell& shell) {
  return directoryWrapper(shell, {"Remove directory:", "RD", &console::Console::removeDirectory});
}

WrapperOutcome makeDirectoryWrapper(Shell& shell) {
  return directoryWrapper(shell, {"Make directory:", "MD", &console::Console::makeDirectory});
}

WrapperOutcome attribWrapper(Shell& shell) {
  console::Console& con = shell.con;
  std::string files = ask(shell, "File:", true);
  con.printText("What attrib(s) to change (A]rchive,H]idden,S]ystem,R]ead only)");
  con.printText("- for OFF, + for ON, (Exam. -A +R no archive, Read only");
  std::string attributes = ask(shell, "", false);
  std::string all = ask(shell, "Use on all files including subdirectories?(YN)", true);
  shell.commandWord = "ATTRIB";
  return handOff(shell, attribLine(files, attributes, all));
}

WrapperOutcome dosWrapper(Shell& shell) { return handOff(shell, "COMMAND"); }

WrapperOutcome combineWrapper(Shell& shell) {
  std::string first = ask(shell, "File 1:", false);
  std::string second = ask(shell, "File 2:", false);
  std::string target = ask(shell, "To File:", false);
  return handOff(shell, combineLine(first, second, target));
}

WrapperOutcome addFileWrapper(Shell& shell) {
  std::string file = ask(shell, "File to add:", false);
  std::string target = ask(shell, "To File:", false);
  return handOff(shell, addFileLine(file, target));
}

WrapperOutcome teletypeWrapper(Shell& shell) {
  shell.con.printText("Sending Lines to printer, make sure the printer is on.");
  shell.con.printText("Press CTRL+Z and ENTER to quit.");
  return handOff(shell, "COPY CON PRN");
}

WrapperOutcome toFileWrapper(Shell& shell) {
  shell.con.printText("Sending Lines to File.");
  return handOff(shell, toFileLine(ask(shell, "Filename:", false)));
}

WrapperOutcome printWrapper(Shell& shell) {
  return handOff(shell, printLine(ask(shell, "Print File:", false)));
}

WrapperOutcome destroyWrapper(Shell& shell) {
  console::Console& con = shell.con;
  std::string name = ask(shell, "File to Destroy: ", false);
  con.printText("");
  if (name.empty()) {
    con.printText("Command Cancelled.");
    core::waitForAnyKey(shell);
    return homeScreen();
  }
  if (core::lineRefused(shell, "DEL " + name)) return Step{&core::refuseCommand};
  try {
    destroyFile(con, name);
  } catch (const console::RuntimeError& error) {
    con.closeAll();
    return reportFailure(shell, error.what());
  }
  con.printText("File succesfully destroyed.");
  return homeScreen();
}

WrapperOutcome deltreeWrapper(Shell& shell) {
  return handOff(shell, deltreeLine(ask(shell, "Tree name:", false)));
}

WrapperOutcome renameWrapper(Shell& shell) {
  std::string oldName = ask(shell, "Old file name:", false);
  std::string newName = ask(shell, "New file name:", false);
  return handOff(shell, renameLine(oldName, newName));
}

WrapperOutcome sortWrapper(Shell& shell) {
  std::string input = ask(shell, "Unsorted file:", false);
  std::string output = ask(shell, "Sorted file:", false);
  std::string order = ask(shell, "Sort Ascending/Descending(AD, Default=A)", true);
  float column = shell.con.inputNumber("Sort by column (Default=1):", false);
  return handOff(shell, sortLine(input, output, order, column));
}

WrapperOutcome typeWrapper(Shell& shell) {
  shell.viewerFile = ask(shell, "File name:", false);
  return Step{&showFileViewer};
}

WrapperOutcome undeleteWrapper(Shell& shell) {
  return handOff(shell, undeleteLine(ask(shell, "File specs to UnDelete:", false)));
}

}  // namespace vex::commands
