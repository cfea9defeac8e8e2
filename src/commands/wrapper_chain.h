// The chain of wrapped DOS commands: a bare keyword asks for its arguments and builds the DOS
// command line, or does its work inside the shell.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/shell.h"

namespace vex::commands {

// Runs the chain on shell.commandLine (upper case, let through by the filter); ends in the
// hand-off, the home screen or the viewer.
core::Step runWrapperChain(core::Shell& shell);

// What a wrapper leaves: no step when it rewrote the line for the hand-off (the chain goes
// on), or the step that leaves the chain (home screen, viewer, refusal).
using WrapperOutcome = std::optional<core::Step>;
using Wrapper = WrapperOutcome (*)(core::Shell&);

// The wrapper selected by a line, or nullptr when the line goes to DOS as it stands.
Wrapper wrapperFor(std::string_view commandLine);

// Shared by the wrappers.
core::Step homeScreen();
// One answer: the prompt, "? " in the question form, the text item typed.
std::string ask(core::Shell& shell, std::string_view prompt, bool question);
// A hand-off wrapper's end: the built line stays for the hand-off batch.
WrapperOutcome handOff(core::Shell& shell, std::string line);
std::string joined(std::initializer_list<std::string_view> parts);
// An operation inside the shell failed: its message on the next row, a key, the home screen.
core::Step reportFailure(core::Shell& shell, const std::string& message);
// A text cut to its first character when it is longer.
std::string firstCharacter(std::string_view text);

}  // namespace vex::commands
