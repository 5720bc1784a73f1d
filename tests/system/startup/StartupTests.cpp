// Quillory.exe as a whole: it starts under Wine, writes its settings and ends cleanly.
#include <gtest/gtest.h>

#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/SettingsExpectations.h"

using namespace testsupport;

namespace {

class StartupTest : public CleanRegistryTest {};

TEST_F(StartupTest, FirstStartWritesEveryOptionWithItsDefaultAndEndsCleanly) {
  ProgramUnderTest program("startup");
  ASSERT_TRUE(program.Start());
  EXPECT_TRUE(program.IsRunning());
  ExpectDefaultOptionsInRegistry();

  EXPECT_TRUE(program.Stop());
  EXPECT_EQ(program.ExitCode(), 0u);
}

}  // namespace
