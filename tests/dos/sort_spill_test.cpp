// SORT beyond its memory budget: the spilled runs and their merge give byte for byte what the
// in-memory sort gives, for every order SORT knows, and leave no scratch file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dos/builtins/external_sort.h"
#include "dos/builtins/system_commands.h"
#include "dos/dos_fixture.h"

namespace vex::dos {
namespace {

using testing::DosFixture;

class SortSpillTest : public DosFixture {
 protected:
  SortSpillTest() {
    builtins::registerSystemCommands(session.commands);
    interpreter.setMaxSteps(10000);
  }
  ~SortSpillTest() override { builtins::setSortBudgetForTesting(0); }

  // SORT's output for the command line with the standard budget and with a tiny one.
  std::pair<std::string, std::string> bothWays(const std::string& line, std::size_t tiny) {
    builtins::setSortBudgetForTesting(0);
    EXPECT_EQ(interpreter.runLine(line + " > WHOLE.OUT"), 0);
    builtins::setSortBudgetForTesting(tiny);
    EXPECT_EQ(interpreter.runLine(line + " > RUNS.OUT"), 0);
    builtins::setSortBudgetForTesting(0);
    return {read("WHOLE.OUT"), read("RUNS.OUT")};
  }
};

// Lines that stress the order: keys equal but for case and accents (their input order must
// survive), shared 8-byte prefixes, blank and short lines, a CR inside a line, long lines.
std::string trickyInput(int lines, unsigned seed) {
  std::mt19937 random(seed);
  const std::vector<std::string> stems = {
      "apple", "APPLE", "Apple",  "\x85pple", "applesauce", "applesau", "b",
      "",      "zz",    "ZZ top", "x\ry",     "12345678a",  "12345678B"};
  std::string text;
  for (int i = 0; i < lines; ++i) {
    std::string line = stems[random() % stems.size()];
    if (random() % 3 == 0) line += std::to_string(random() % 20);
    if (random() % 50 == 0) line += std::string(3000, static_cast<char>('a' + random() % 3));
    // The input position spelt in case (a = 0, A = 1): equal keys, so the order of ties shows.
    line += ' ';
    for (int bit = 11; bit >= 0; --bit) line += ((i >> bit) & 1) ? 'A' : 'a';
    text += line + (random() % 4 == 0 ? "\n" : "\r\n");
  }
  return text;
}

TEST_F(SortSpillTest, RunsAndMergeGiveTheInMemoryOrder) {
  write("IN.TXT", trickyInput(3000, 7));
  struct Case {
    const char* line;
    std::size_t budget;
  };
  // 200 bytes makes hundreds of runs: more than are merged at once, so the merge takes passes.
  const std::vector<Case> cases = {
      {"SORT IN.TXT", 4096},        {"SORT /R IN.TXT", 4096},   {"SORT /+3 IN.TXT", 4096},
      {"SORT /R /+2 IN.TXT", 4096}, {"SORT IN.TXT", 200},       {"SORT /R IN.TXT", 200},
      {"SORT < IN.TXT", 1000},      {"SORT /+40 IN.TXT", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " within " + std::to_string(c.budget));
    const auto [whole, runs] = bothWays(c.line, c.budget);
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(whole, runs);
  }
}

TEST_F(SortSpillTest, SpillsOnlyBeyondTheBudgetAndKeepsTies) {
  const std::vector<std::string> lines = {"bob", "Alice", "BOB", "alice", "Bob", "", "c"};
  const auto sorted = [&](std::size_t budget, std::size_t& runs) {
    builtins::ExternalSort sorter({}, budget, {});
    for (const std::string& line : lines) sorter.add(line);
    runs = sorter.runsWritten();
    std::string out;
    sorter.finish([&out](std::string_view line) { out += std::string(line) + "|"; });
    return out;
  };
  std::size_t runs = 0;
  EXPECT_EQ(sorted(1 << 20, runs), "|Alice|alice|bob|BOB|Bob|c|");
  EXPECT_EQ(runs, 0u);
  // One line per run: the merge alone decides the order, ties by input position.
  EXPECT_EQ(sorted(1, runs), "|Alice|alice|bob|BOB|Bob|c|");
  EXPECT_EQ(runs, lines.size() - 1);
}

TEST_F(SortSpillTest, HoldsFewRunsHoweverManyAreWritten) {
  builtins::ExternalSort sorter({true, 2}, 1, {});
  std::vector<std::string> lines;
  // More than 64 * 64 runs: merges of merges happen on the way.
  for (int i = 0; i < 4500; ++i) lines.push_back("k" + std::to_string((i * 7919) % 4507));
  std::size_t most = 0;
  for (const std::string& line : lines) {
    sorter.add(line);
    most = std::max(most, sorter.runsHeld());
  }
  EXPECT_EQ(sorter.runsWritten(), lines.size() - 1);
  EXPECT_LE(most, 3u * 64u);
  std::vector<std::string> out;
  sorter.finish([&out](std::string_view line) { out.emplace_back(line); });
  // From column 2, reversed: the numbers' text in falling byte order; stable for ties.
  std::vector<std::string> expected = lines;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const std::string& a, const std::string& b) {
                     return builtins::collatesBefore(b.substr(1), a.substr(1));
                   });
  EXPECT_EQ(out, expected);
}

TEST_F(SortSpillTest, LeavesNothingInTheTempFolder) {
  write("TMP/KEEP.ME", "x");
  session.environment.set("TEMP", "C:\\TMP");
  write("IN.TXT", trickyInput(500, 3));
  builtins::setSortBudgetForTesting(256);
  EXPECT_EQ(interpreter.runLine("SORT IN.TXT > OUT.TXT"), 0);
  builtins::setSortBudgetForTesting(0);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(scratch() / "C" / "TMP")) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"KEEP.ME"});
  const std::string in = read("IN.TXT");
  const std::string out = read("OUT.TXT");
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(in.begin(), in.end(), '\n'));
}

}  // namespace
}  // namespace vex::dos
