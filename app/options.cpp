#include "options.h"

#include <cctype>
#include <cstring>

#include "core/shell.h"

namespace vex::app {

const char* usageText() {
  return "Usage: vex [OPTION]...\n"
         "Start the VEX shell in this terminal, on drive C: (by default the folder\n"
         "$XDG_DATA_HOME/vex/C, else ~/.local/share/vex/C).\n"
         "\n"
         "  --drive L=DIR          mount the host folder DIR as drive L: (repeatable)\n"
         "  --drive L=FILE.IMG     mount the FAT12/FAT16 disk image FILE.IMG as drive L:\n"
         "  --dos                  open the DOS prompt instead of the shell\n"
         "  --headless             run without a terminal: the screen lives in memory\n"
         "  --keys SCRIPT          headless: the keys to type (see below)\n"
         "  --keys-file FILE       headless: read the key script from FILE\n"
         "  --dump text|attr|both  headless: what the final screen dump shows (default text)\n"
         "  --dump png:FILE        headless: write the final screen to FILE as a PNG picture\n"
         "  --clock YYYY-MM-DDTHH:MM:SS\n"
         "                         fix the date and time the programs see\n"
         "  -h, --help             display this help and exit\n"
         "  --version              output version information and exit\n"
         "\n"
         "Key scripts: text is typed as it stands; line breaks are ignored; braces name keys:\n"
         "{Enter} {Esc} {Backspace} {Tab} {Left} {Right} {Up} {Down} {Home} {End} {Insert}\n"
         "{Delete} {PgUp} {PgDn} {Shift-PgUp} {Shift-PgDn} {F1}..{F12} {Ctrl-C} {Ctrl-Z}\n"
         "{Byte N} {LBrace} {RBrace};\n"
         "{Idle N} is N keyboard polls that find no key; {Snap} dumps the screen.\n"
         "\n"
         "Keys: at VEX> type a command and Enter (Backspace, Left, Right edit); in the setup\n"
         "menu and the wrappers' questions type the answer and Enter. At the DOS prompt:\n"
         "Left/Right, Home/End, Backspace/Delete, Insert (insert or overwrite), Esc clears,\n"
         "Up/Down recall earlier lines, F7 lists them, Tab completes a file name, F1/F3\n"
         "copy from the last line, Shift+PgUp/Shift+PgDn page back through the last 1000\n"
         "rows that scrolled off (any other key returns).\n"
         "Ctrl-C in a question ends the shell with *Break*; vex then shows the DOS prompt,\n"
         "where VEX starts the shell again and EXIT leaves. Ctrl-C at the DOS prompt\n"
         "cancels the line.\n"
         "\n"
         "Exit status: 0 after VEXIT; after EXIT at the DOS prompt (also with --dos) the\n"
         "last errorlevel, which is 255 after an error stop; 2 for a usage error or a\n"
         "screen dump that cannot be written; 3 when a headless key script is used up.\n"
         "\n"
         "The shell's wrappers: a keyword at VEX> that asks for each argument.\n"
         "  COPY, MOVE           copy or move files\n"
         "  DEL, ERA, ERASE, DELETE  delete files after a confirmation\n"
         "  CD, RD, MD           change to, remove or make a folder\n"
         "  ATTRIB               change the attributes of files\n"
         "  DOS                  a second DOS prompt; EXIT returns to the shell\n"
         "  COMBINE              join two files into a third\n"
         "  ADDFILE              append a file to another\n"
         "  TELETYPE, TOFILE     type lines to the printer or into a file\n"
         "  PRINT                print a file\n"
         "  DESTROY              overwrite a file, then delete it\n"
         "  DELTREE              delete a folder with everything in it\n"
         "  DIR, DIRHID, DIRSYS  list files (all, hidden, system) as the setup says\n"
         "  DISKCOPY             copy a floppy disk\n"
         "  VERIFY               compare two files\n"
         "  DISKSTATUS, DSTAT    show the disk status\n"
         "  FORMAT, QF           format a drive; quick-format the first floppy\n"
         "  LABEL                change a drive's label\n"
         "  MEMORY, MEM          the memory report\n"
         "  VSMEM [CLASS|MODULE|DEBUG]  memory reports inside the shell\n"
         "  REN, RENAME          rename files\n"
         "  SORT                 sort the lines of a file into another\n"
         "  SYS                  make a disk bootable and copy the shell onto it\n"
         "  TYPE                 show a file page by page\n"
         "  UNDELETE             recover deleted files\n"
         "  VER                  the version report\n"
         "\n"
         "The manual page vex(1) tells more.\n";
}

std::string versionText() {
  return std::string("vex (VEX) ") + core::kVersionText +
         "\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<Options> parseOptions(int argc, char** argv, std::string* error) {
  Options o;
  auto fail = [&](const std::string& message) {
    *error = message;
    return std::optional<Options>();
  };
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool hasValue = false;
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--dos") {
      o.dos = true;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--keys") {
      if (!takeValue()) return fail("option --keys needs a key script");
      o.keys = value;
    } else if (arg == "--keys-file") {
      if (!takeValue()) return fail("option --keys-file needs a file name");
      o.keysFile = value;
    } else if (arg == "--dump") {
      if (!takeValue()) return fail("option --dump needs text, attr, both or png:FILE");
      if (value.rfind("png:", 0) == 0) {
        if (value.size() == 4) return fail("option --dump png:FILE needs a file name");
        o.pngFile = value.substr(4);
      } else if (value == "text") {
        o.dump = DumpKind::kText;
      } else if (value == "attr") {
        o.dump = DumpKind::kAttr;
      } else if (value == "both") {
        o.dump = DumpKind::kBoth;
      } else {
        return fail("option --dump takes text, attr, both or png:FILE, not '" + value + "'");
      }
    } else if (arg == "--clock") {
      if (!takeValue()) return fail("option --clock needs YYYY-MM-DDTHH:MM:SS");
      auto t = machine::parseClockTime(value.c_str());
      if (!t)
        return fail("option --clock: '" + value +
                    "' is not a moment of the form YYYY-MM-DDTHH:MM:SS");
      o.clock = t;
    } else if (arg == "--drive") {
      if (!takeValue()) return fail("option --drive needs L=DIR");
      if (value.size() < 3 || value[1] != '=' ||
          !std::isalpha(static_cast<unsigned char>(value[0]))) {
        return fail("option --drive takes L=DIR with a drive letter, not '" + value + "'");
      }
      o.drives.emplace_back(static_cast<char>(std::toupper(static_cast<unsigned char>(value[0]))),
                            value.substr(2));
    } else {
      return fail("unknown option '" + std::string(argv[i]) + "' (try vex --help)");
    }
  }
  if (o.keys && o.keysFile) return fail("give either --keys or --keys-file, not both");
  if (!o.headless && (o.keys || o.keysFile)) {
    return fail("--keys and --keys-file need --headless");
  }
  if (!o.headless && o.pngFile) return fail("--dump png:FILE needs --headless");
  return o;
}

}  // namespace vex::app
