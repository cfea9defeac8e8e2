#include "dos/editor/edit_program.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "dos/editor/dialog.h"
#include "dos/editor/edit_file.h"
#include "dos/editor/editor.h"
#include "dos/editor/key_table.h"
#include "dos/editor/menu.h"
#include "dos/editor/view.h"
#include "dos/session.h"
#include "machine/modified_keys.h"

namespace vex::dos::editor {

namespace {

namespace keys = machine::keys;
using Kind = DialogField::Kind;

constexpr std::string_view kUntitled = "Untitled";
// The largest file with lines of 32 bytes on average, or a smaller one with shorter lines.
constexpr std::size_t kMemoryBudget = memoryCost(kMaxEditBytes, kMaxEditBytes / 32);

DialogField textField(int row, std::string label, std::string value, int width) {
  DialogField f;
  f.kind = Kind::kText;
  f.row = row;
  f.col = 2;
  f.label = std::move(label);
  f.value = std::move(value);
  f.width = width;
  return f;
}

DialogField checkField(int row, int col, std::string label, bool checked) {
  DialogField f;
  f.kind = Kind::kCheck;
  f.row = row;
  f.col = col;
  f.label = std::move(label);
  f.checked = checked;
  return f;
}

DialogField button(int row, int col, std::string label) {
  DialogField f;
  f.kind = Kind::kButton;
  f.row = row;
  f.col = col;
  f.hot = label[0];
  f.label = std::move(label);
  return f;
}

DialogField list(int row, int col, int width, int height, std::string label) {
  DialogField f;
  f.kind = Kind::kList;
  f.row = row;
  f.col = col;
  f.width = width;
  f.height = height;
  f.label = std::move(label);
  return f;
}

bool hasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string::npos; }

class EditProgram {
 public:
  EditProgram(DosSession& session)
      : session_(session), editor_(kTextRows, kTextColumns, kMemoryBudget) {}

  void run(std::string_view fileName) {
    if (!fileName.empty()) openFile(std::string(fileName), true);
    while (!quit_) {
      redraw();
      const std::string key = session_.keyboard.wait();
      view_.message.clear();
      handleKey(key);
    }
  }

 private:
  void redraw(const MenuState* menu = nullptr) {
    view_.title = name_.empty() ? std::string(kUntitled) : name_;
    view_.menu = menu;
    drawEditor(session_.screen, editor_, view_);
  }

  void handleKey(const std::string& key) {
    if (const char letter = keys::altLetter(key); letter != 0) {
      if (const auto menu = menuForLetter(letter)) {
        runMenu(MenuState{*menu, true, 0});
      }
      return;
    }
    const Command command = commandForKey(key);
    if (command != Command::kNone) {
      runCommand(command);
      return;
    }
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x20) {
      if (!editor_.type(key[0])) tooLarge();
    }
  }

  void runMenu(MenuState state) {
    for (;;) {
      redraw(&state);
      const MenuStep step = stepMenu(state, session_.keyboard.wait());
      if (step.done) {
        redraw();
        if (step.command != Command::kNone) runCommand(step.command);
        return;
      }
    }
  }

  void runCommand(Command command) {
    switch (command) {
      case Command::kMenu:
        runMenu(MenuState{});
        break;
      case Command::kNew:
        if (keepChanges()) {
          editor_.setDocument(Document());
          name_.clear();
        }
        break;
      case Command::kOpen:
        if (keepChanges()) openDialog();
        break;
      case Command::kSave:
        save();
        break;
      case Command::kSaveAs:
        saveAs();
        break;
      case Command::kExit:
        if (keepChanges()) quit_ = true;
        break;
      case Command::kFind:
        findDialog();
        break;
      case Command::kRepeatFind:
        if (lastFind_.text.empty()) {
          findDialog();
        } else {
          findAgain();
        }
        break;
      case Command::kChange:
        changeDialog();
        break;
      case Command::kGoToLine:
        goToLineDialog();
        break;
      case Command::kHelpKeys:
        message({"Cursor keys, Home, End, PgUp, PgDn, Ctrl+Home, Ctrl+End move.",
                 "Shift with a cursor key selects.     Ins: insert or overwrite.",
                 "Shift+Del or Ctrl+X cuts, Ctrl+Ins or Ctrl+C copies,",
                 "Shift+Ins or Ctrl+V pastes.          F3 repeats the last find.",
                 "Alt with a menu's letter, or F10, opens the menus."},
                {"OK"});
        break;
      case Command::kAbout:
        message({"VEX-DOS Editor", "Version 3.0"}, {"OK"});
        break;
      default:
        if (!editor_.apply(command)) tooLarge();
        break;
    }
  }

  // Runs a dialog to its end; the pressed button or picked list, or nullopt for Esc.
  DialogStep runDialog(Dialog& dialog) {
    for (;;) {
      redraw();
      drawDialog(session_.screen, dialog);
      const DialogStep step = stepDialog(dialog, session_.keyboard.wait());
      if (step.kind != DialogStep::Kind::kContinue) return step;
    }
  }

  // A message box; the index of the button pressed, or -1 for Esc.
  int message(const std::vector<std::string>& lines, const std::vector<std::string>& buttons) {
    Dialog d = messageBox(lines, buttons);
    const std::size_t first = d.fields.size() - buttons.size();
    const DialogStep step = runDialog(d);
    if (step.kind != DialogStep::Kind::kPressed) return -1;
    return static_cast<int>(step.field - first);
  }

  void tooLarge() { message({"The text would grow past what the editor holds."}, {"OK"}); }

  // Asks about unsaved changes before they would be lost; false when the user stays.
  bool keepChanges() {
    if (!editor_.document().modified()) return true;
    const int answer =
        message({"Loaded file is not saved.", "Save changes?"}, {"Yes", "No", "Cancel"});
    if (answer == 0) return save();
    return answer == 1;
  }

  void openFile(const std::string& dosName, bool newIfMissing) {
    try {
      const std::string bytes = readDosFile(session_.files, dosName);
      const std::size_t lines =
          static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
      if (memoryCost(bytes.size(), lines) > kMemoryBudget) {
        message({"File too large to edit"}, {"OK"});
        return;
      }
      const bool binary = bytes.find('\0') != std::string::npos;
      editor_.setDocument(Document::fromBytes(bytes));
      name_ = fullDosName(session_.files, dosName);
      if (binary) {
        message({"This is not a text file: it holds NUL bytes.",
                 "They are shown as blanks and saved as they were."},
                {"OK"});
      }
    } catch (const DosError& e) {
      if (newIfMissing && e.code() == DosErrc::kFileNotFound) {
        editor_.setDocument(Document());
        name_ = fullDosName(session_.files, dosName);
        return;
      }
      message({e.what()}, {"OK"});
    }
  }

  bool save() {
    if (name_.empty()) return saveAs();
    return saveTo(name_);
  }

  bool saveTo(const std::string& dosName) {
    try {
      saveDosFile(session_.files, dosName, editor_.document().toBytes());
    } catch (const DosError& e) {
      message({e.what()}, {"OK"});
      return false;
    }
    name_ = fullDosName(session_.files, dosName);
    editor_.setModified(false);
    view_.message = "Saved " + name_;
    return true;
  }

  bool saveAs() {
    Dialog d;
    d.title = "Save As";
    d.width = 60;
    d.height = 7;
    d.fields.push_back(textField(2, "File Name:", name_, 44));
    d.fields.push_back(button(4, 18, "OK"));
    d.fields.push_back(button(4, 30, "Cancel"));
    for (;;) {
      const DialogStep step = runDialog(d);
      if (step.kind != DialogStep::Kind::kPressed || step.field == 2) return false;
      const std::string name = d.fields[0].value;
      if (name.empty() || hasWildcard(name)) {
        message({"Invalid filename"}, {"OK"});
        continue;
      }
      try {
        if (fullDosName(session_.files, name) != name_ && dosFileExists(session_.files, name) &&
            message({fullDosName(session_.files, name) + " already exists.", "Overwrite it?"},
                    {"Yes", "No"}) != 0) {
          continue;
        }
      } catch (const DosError& e) {
        message({e.what()}, {"OK"});
        continue;
      }
      return saveTo(name);
    }
  }

  void openDialog() {
    std::string folder = fullDosName(session_.files, ".");
    std::string pattern = "*.*";
    for (;;) {
      FolderListing listing;
      try {
        listing = listFolder(session_.files, joinName(folder, pattern));
      } catch (const DosError& e) {
        message({e.what()}, {"OK"});
        // Back to the current folder once; when even that cannot be listed, the dialog ends.
        const std::string current = fullDosName(session_.files, ".");
        if (folder == current && pattern == "*.*") return;
        folder = current;
        pattern = "*.*";
        continue;
      }
      folder = listing.folder;
      Dialog d;
      d.title = "Open";
      d.width = 62;
      d.height = 20;
      d.fields.push_back(textField(2, "File Name:", pattern, 44));
      DialogField where;
      where.row = 4;
      where.col = 2;
      where.label = folder;
      d.fields.push_back(where);
      DialogField files = list(7, 2, 36, 9, "Files");
      files.items = listing.files;
      d.fields.push_back(files);
      DialogField dirs = list(7, 41, 18, 9, "Dirs/Drives");
      dirs.items = listing.folders;
      for (char drive : listing.drives) dirs.items.push_back(std::string("[-") + drive + "-]");
      d.fields.push_back(dirs);
      d.fields.push_back(button(17, 18, "OK"));
      d.fields.push_back(button(17, 32, "Cancel"));
      const DialogStep step = runDialog(d);
      if (step.kind == DialogStep::Kind::kCancelled) return;
      if (step.kind == DialogStep::Kind::kPressed && step.field == 5) return;
      std::string chosen;
      if (step.kind == DialogStep::Kind::kPicked) {
        const DialogField& f = d.fields[step.field];
        chosen = f.items[f.selected];
        if (step.field == 3) {
          if (chosen.size() == 5 && chosen[0] == '[') {
            folder = fullDosName(session_.files, std::string(1, chosen[2]) + ":");
          } else {
            folder = fullDosName(session_.files, joinName(folder, chosen));
          }
          continue;
        }
      } else {
        chosen = d.fields[0].value;
      }
      if (chosen.empty()) continue;
      std::string full;
      try {
        full = fullDosName(session_.files, joinName(folder, chosen));
      } catch (const DosError& e) {
        message({e.what()}, {"OK"});
        continue;
      }
      if (hasWildcard(chosen)) {
        const std::size_t cut = full.rfind('\\');
        folder = full.substr(0, cut == 2 ? 3 : cut);
        pattern = full.substr(cut + 1);
        continue;
      }
      if (dosFolderExists(session_.files, full)) {
        folder = full;
        continue;
      }
      openFile(full, false);
      return;
    }
  }

  // A name relative to the dialog's folder, unless it names its own drive or root.
  static std::string joinName(const std::string& folder, const std::string& name) {
    if (name.find(':') != std::string::npos || (!name.empty() && name[0] == '\\')) return name;
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
  }

  std::string wordAtCursor() const {
    if (editor_.hasSelection()) {
      const auto [from, to] = editor_.selection();
      if (from.line == to.line) return editor_.document().text(from, to);
      return lastFind_.text;
    }
    const std::string& line = editor_.document().line(editor_.cursor().line);
    std::size_t a = editor_.cursor().col;
    std::size_t b = a;
    while (a > 0 && isWordByte(line[a - 1])) --a;
    while (b < line.size() && isWordByte(line[b])) ++b;
    return a == b ? lastFind_.text : line.substr(a, b - a);
  }

  void findDialog() {
    Dialog d;
    d.title = "Find";
    d.width = 60;
    d.height = 9;
    d.fields.push_back(textField(2, "Find What:", wordAtCursor(), 44));
    d.fields.push_back(checkField(4, 2, "Match Upper/Lowercase", lastFind_.matchCase));
    d.fields.push_back(checkField(4, 32, "Whole Word", lastFind_.wholeWord));
    d.fields.push_back(button(6, 18, "OK"));
    d.fields.push_back(button(6, 30, "Cancel"));
    const DialogStep step = runDialog(d);
    if (step.kind != DialogStep::Kind::kPressed || step.field != 3) return;
    lastFind_.text = d.fields[0].value;
    lastFind_.matchCase = d.fields[1].checked;
    lastFind_.wholeWord = d.fields[2].checked;
    if (!lastFind_.text.empty()) findAgain();
  }

  void findAgain() {
    if (!editor_.find(lastFind_)) message({"Match not found"}, {"OK"});
  }

  void changeDialog() {
    Dialog d;
    d.title = "Change";
    d.width = 64;
    d.height = 11;
    d.fields.push_back(textField(2, "Find What: ", wordAtCursor(), 44));
    d.fields.push_back(textField(4, "Change To: ", "", 44));
    d.fields.push_back(checkField(6, 2, "Match Upper/Lowercase", lastFind_.matchCase));
    d.fields.push_back(checkField(6, 32, "Whole Word", lastFind_.wholeWord));
    d.fields.push_back(button(8, 4, "Find and Verify"));
    d.fields.push_back(button(8, 27, "Change All"));
    d.fields.push_back(button(8, 45, "Cancel"));
    // Only letters that a text field cannot take: the buttons go by Tab and Enter.
    for (std::size_t i = 4; i < 7; ++i) d.fields[i].hot = 0;
    const DialogStep step = runDialog(d);
    if (step.kind != DialogStep::Kind::kPressed || step.field == 6) return;
    FindOptions o;
    o.text = d.fields[0].value;
    o.matchCase = d.fields[2].checked;
    o.wholeWord = d.fields[3].checked;
    if (o.text.empty()) return;
    lastFind_ = o;
    changeAll(o, d.fields[1].value, step.field == 4);
  }

  // Changes every match from the start of the text; with verify each is asked about.
  void changeAll(const FindOptions& o, const std::string& to, bool verify) {
    Position from{};
    std::size_t changed = 0;
    bool any = false;
    for (;;) {
      const auto hit = findNext(editor_.document(), o, from);
      if (!hit || *hit < from) break;
      any = true;
      editor_.select(*hit, {hit->line, hit->col + o.text.size()});
      if (verify) {
        const int answer = message({"Change this one?"}, {"Change", "Skip", "Cancel"});
        if (answer != 0 && answer != 1) break;
        if (answer == 1) {
          from = editor_.cursor();
          continue;
        }
      }
      if (!editor_.replaceSelection(to)) {
        tooLarge();
        break;
      }
      ++changed;
      from = editor_.cursor();
    }
    if (!any) {
      message({"Match not found"}, {"OK"});
    } else {
      message({"Change complete: " + std::to_string(changed) + " changed."}, {"OK"});
    }
  }

  void goToLineDialog() {
    Dialog d;
    d.title = "Go to Line";
    d.width = 40;
    d.height = 7;
    d.fields.push_back(textField(2, "Line:", std::to_string(editor_.cursor().line + 1), 12));
    d.fields.push_back(button(4, 8, "OK"));
    d.fields.push_back(button(4, 20, "Cancel"));
    const DialogStep step = runDialog(d);
    if (step.kind != DialogStep::Kind::kPressed || step.field != 1) return;
    const std::string& text = d.fields[0].value;
    std::size_t line = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), line);
    if (ec != std::errc() || end != text.data() + text.size() || line == 0) {
      message({"Invalid line number"}, {"OK"});
      return;
    }
    editor_.moveTo({line - 1, 0});
  }

  DosSession& session_;
  Editor editor_;
  ViewState view_;
  std::string name_;  // the full DOS name; empty while untitled
  FindOptions lastFind_;
  bool quit_ = false;
};

}  // namespace

int runEditor(DosSession& session, std::string_view fileName) {
  const machine::Screen saved = session.screen;
  struct AltLetters {
    machine::Keyboard& keyboard;
    explicit AltLetters(machine::Keyboard& k) : keyboard(k) { keyboard.setAltLetters(true); }
    ~AltLetters() { keyboard.setAltLetters(false); }
    AltLetters(const AltLetters&) = delete;
    AltLetters& operator=(const AltLetters&) = delete;
  } altLetters(session.keyboard);
  EditProgram program(session);
  program.run(fileName);
  session.screen = saved;
  session.screen.markAllDirty();
  return 0;
}

}  // namespace vex::dos::editor
