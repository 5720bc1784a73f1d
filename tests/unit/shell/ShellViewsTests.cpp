// On 64-bit Windows the folder's registration lives in both registry views, the program's settings
// in the 32-bit one only. Skipped on 32-bit Windows; x64_test.sh runs it in a 64-bit prefix.
#include <windows.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/QuillShell.h"
#include "common/QLCoreDefs.h"
#include "common/QLShellFolder.h"
#include "common/registry.h"
#include "common/registry_shell.h"
#include "tests/support/RegistryRoot.h"

using namespace testsupport;

namespace {

// ClassKey is the folder's class key under HKEY_CLASSES_ROOT; it is expected in both registry
// views.
const std::string ClassKey = std::string("CLSID\\") + QLFolderClsid;

// The view flag makes the read go to the named view rather than the one this process would be
// redirected to. A missing key or value gives nullopt.
std::optional<std::string> ReadIn(REGSAM view, HKEY root, const std::string &path, const char *name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return std::nullopt;
  char text[1024] = "";
  // One byte is held back and the buffer starts zeroed, so even a value stored without a
  // terminator ends in a zero. A value too long for the buffer fails the query and reads as
  // nullopt.
  DWORD size = sizeof text - 1;
  const LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  return std::string(text);
}

bool KeyIn(REGSAM view, HKEY root, const std::string &path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

class ShellViewsTest : public CleanRegistryTest {
 protected:
  void SetUp() override {
    if (!WindowsHas64BitView()) GTEST_SKIP() << "32-bit Windows has one registry view";
    CleanRegistryTest::SetUp();
  }
  // Besides clearing, the approval value is deleted from both views by hand, because clearing
  // keeps it, as the test's last check shows.
  void TearDown() override {
    if (!WindowsHas64BitView()) return;
    ClearShellIntegration();
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      HKEY approved;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ShellApprovedKey, 0, KEY_SET_VALUE | view, &approved) == ERROR_SUCCESS) {
        RegDeleteValueA(approved, QLFolderClsid);
        RegCloseKey(approved);
      }
    }
    CleanRegistryTest::TearDown();
  }
};

TEST_F(ShellViewsTest, RegistrationJunctionMovesAndClearingActOnBothViews) {
  ASSERT_TRUE(RegisterShellIntegrationFor("C:\\Program Files (x86)\\Quill Test\\Quillory.exe"));
  // Each view points InProcServer32 at its own server: the 32-bit view at the library beside the
  // program, the 64-bit view at the one in the x64 subfolder.
  const struct {
    REGSAM view;
    const char *server;
  } views[] = {{KEY_WOW64_32KEY, "C:\\Program Files (x86)\\Quill Test\\QuillFolder.dll"},
               {KEY_WOW64_64KEY, "C:\\Program Files (x86)\\Quill Test\\x64\\QuillFolder.dll"}};
  for (const auto &v : views) {
    SCOPED_TRACE(v.server);
    EXPECT_EQ("Clipboard Vorn", ReadIn(v.view, HKEY_CLASSES_ROOT, ClassKey).value_or("<missing>"));
    EXPECT_EQ(v.server, ReadIn(v.view, HKEY_CLASSES_ROOT, ClassKey + "\\InProcServer32").value_or("<missing>"));
    EXPECT_EQ("Apartment", ReadIn(v.view, HKEY_CLASSES_ROOT, ClassKey + "\\InProcServer32", "ThreadingModel").value_or(""));
    EXPECT_TRUE(KeyIn(v.view, HKEY_CLASSES_ROOT, ClassKey + "\\shell\\options\\command"));
    EXPECT_TRUE(KeyIn(v.view, HKEY_LOCAL_MACHINE, NamespaceJunctionKey(JunctionDesktop, QLFolderClsid)));
    EXPECT_EQ("Clipboard Vorn", ReadIn(v.view, HKEY_LOCAL_MACHINE, ShellApprovedKey, QLFolderClsid).value_or(""));
  }
  // The settings are the 32-bit program's alone.
  EXPECT_TRUE(ReadIn(KEY_WOW64_32KEY, HKEY_LOCAL_MACHINE, QLEngineKey, "MainBinDir").has_value());
  // The program's root key must be absent from the 64-bit view entirely.
  EXPECT_FALSE(KeyIn(KEY_WOW64_64KEY, HKEY_LOCAL_MACHINE, QLRootKey));

  // Going MyComputer, Desktop, MyComputer moves the junction away and back. After each move both
  // views are checked, and the 64-bit view must still lack the settings key.
  for (const char *place : {JunctionMyComputer, JunctionDesktop, JunctionMyComputer}) {
    SCOPED_TRACE(place);
    SetJunctionPoint(place);
    const char *other = std::string(place) == JunctionDesktop ? JunctionMyComputer : JunctionDesktop;
    for (const auto &v : views) {
      EXPECT_TRUE(KeyIn(v.view, HKEY_LOCAL_MACHINE, NamespaceJunctionKey(place, QLFolderClsid)));
      EXPECT_FALSE(KeyIn(v.view, HKEY_LOCAL_MACHINE, NamespaceJunctionKey(other, QLFolderClsid)));
    }
    EXPECT_FALSE(KeyIn(KEY_WOW64_64KEY, HKEY_LOCAL_MACHINE, QLRootKey));
  }

  // Clearing removes the class and both junctions from each view, but keeps the approval in each.
  ASSERT_TRUE(ClearShellIntegration());
  for (const auto &v : views) {
    EXPECT_FALSE(KeyIn(v.view, HKEY_CLASSES_ROOT, ClassKey));
    for (const char *place : {JunctionDesktop, JunctionMyComputer})
      EXPECT_FALSE(KeyIn(v.view, HKEY_LOCAL_MACHINE, NamespaceJunctionKey(place, QLFolderClsid)));
    // As in the 32-bit view alone: the approval stays for the uninstaller.
    EXPECT_TRUE(ReadIn(v.view, HKEY_LOCAL_MACHINE, ShellApprovedKey, QLFolderClsid).has_value());
  }
}

}  // namespace
