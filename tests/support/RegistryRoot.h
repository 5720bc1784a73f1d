// The program's registry root, read and reset from a test process.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace testsupport {

inline constexpr char ProgramRoot[] = "Software\\Tallowmere team\\Quillory";

// Removes the whole program root under HKLM, the auto-start value and the program's shell
// registration (file types, the folder's class, both junctions, the approval).
void ResetProgramRegistry();

struct RawValue {
  DWORD type = 0;
  std::string bytes;
};
std::optional<RawValue> ReadRawValue(HKEY root, const std::string &path, const char *name);
bool KeyExists(HKEY root, const std::string &path);
// Every value of the key itself (not of its subkeys), as stored; empty when the key is missing.
std::map<std::string, RawValue> KeyValues(HKEY root, const std::string &path);
inline bool operator==(const RawValue &a, const RawValue &b) { return a.type == b.type && a.bytes == b.bytes; }

// Every test of the program starts from a registry without the program's root.
class CleanRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramRegistry(); }
  void TearDown() override { ResetProgramRegistry(); }
};

}  // namespace testsupport
