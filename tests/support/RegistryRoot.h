// The program's registry root, read and reset from a test process.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace testsupport {

inline constexpr char ProgramRoot[] = "Software\\Tallowmere team\\Quillory";

// Removes the whole program root under HKLM and the auto-start value.
void ResetProgramRegistry();

struct RawValue {
  DWORD type = 0;
  std::string bytes;
};
std::optional<RawValue> ReadRawValue(HKEY root, const std::string &path, const char *name);
bool KeyExists(HKEY root, const std::string &path);

// Every test of the program starts from a registry without the program's root.
class CleanRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramRegistry(); }
  void TearDown() override { ResetProgramRegistry(); }
};

}  // namespace testsupport
