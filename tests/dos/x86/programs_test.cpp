// Real programs on the CPU: loading .COM and .EXE files and their output and exit codes.
#include "dos/x86/x86_fixture.h"

namespace vex::dos::testing {
namespace {

class ProgramsTest : public X86Fixture {};

TEST_F(ProgramsTest, ComProgramPrintsItsTailAndSetsTheErrorlevel) {
  install("HELLO.COM");
  EXPECT_EQ(run("HELLO one two"), 7);
  EXPECT_EQ(screenText(), "Hello from a real program!\nTail:[ one two");
}

TEST_F(ProgramsTest, ExeProgramIsRelocated) {
  install("HELLOEXE.EXE");
  EXPECT_EQ(run("HELLOEXE"), 42);
  EXPECT_EQ(screenText(), "Hello from an EXE!\nFar call through a relocation");
}

}  // namespace
}  // namespace vex::dos::testing
