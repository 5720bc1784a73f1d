// Every deliverable carries the one project version and its own names in its version resource.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "QLVersion.h"
#include "tests/support/TestPaths.h"

namespace {

// Reads a string from the US English, code page 1252 block. It returns "<missing>" when the entry
// is absent, so failures print a readable value. The copy stops at the first NUL, and length is
// not used.
std::string Query(const std::vector<char> &info, const std::string &name) {
  char *value = nullptr;
  UINT length = 0;
  const std::string path = "\\StringFileInfo\\040904E4\\" + name;
  if (!VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void **>(&value), &length) || !value)
    return "<missing>";
  return std::string(value);
}

struct Binary {
  const char *file;
  DWORD type;
  const char *folder = "";  // "x64\\" for the 64-bit file browser's builds
};
// Lets gtest print a parameter as its relative path instead of raw bytes.
void PrintTo(const Binary &b, std::ostream *os) { *os << b.folder << b.file; }

class VersionResourceTest : public ::testing::TestWithParam<Binary> {};

TEST_P(VersionResourceTest, CarriesTheProjectVersionAndItsOwnNames) {
  const Binary &b = GetParam();
  const std::string path = testsupport::DeliverablesDir() + "\\" + b.folder + b.file;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u) << path;
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

  VS_FIXEDFILEINFO *fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
  // This signature confirms the fixed block was parsed.
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG puts its second argument in the high word. Version 3.2.5 must read 0x00030002 here
  // and 0x00050000 below, so the fourth part of the version must be zero.
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(QL_VERSION_MINOR, QL_VERSION_MAJOR)));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, QL_VERSION_PATCH)));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwFileType, b.type);

  EXPECT_EQ(Query(info, "OriginalFilename"), b.file);
  EXPECT_EQ(Query(info, "InternalName"), b.file);
  EXPECT_EQ(Query(info, "FileVersion"), QL_VERSION_STR);
  EXPECT_EQ(Query(info, "ProductVersion"), QL_VERSION_STR);
  EXPECT_EQ(Query(info, "ProductName"), "Quillory");
  EXPECT_EQ(Query(info, "CompanyName"), "Tallowmere team");
  const std::string description = Query(info, "FileDescription");
  EXPECT_NE(description, "<missing>");
  // The 64-bit builds tell themselves apart from their 32-bit namesakes.
  EXPECT_EQ(*b.folder != 0, description.find("(64-bit)") != std::string::npos) << description;
}

// Two file names occur twice, so the name generator gives 64-bit builds an "x64_" prefix to keep
// the test names unique.
INSTANTIATE_TEST_SUITE_P(Deliverables, VersionResourceTest,
                         ::testing::Values(Binary{"Quillory.exe", VFT_APP}, Binary{"Riverurov.dll", VFT_DLL},
                                           Binary{"QLKeysMon.dll", VFT_DLL}, Binary{"QuillFolder.dll", VFT_DLL},
                                           Binary{"Riverurov.dll", VFT_DLL, "x64\\"},
                                           Binary{"QuillFolder.dll", VFT_DLL, "x64\\"}),
                         [](const auto &info) {
                           std::string name = info.param.file;
                           // Cuts the name at the first dot, so "x64\\" with "QuillFolder.dll"
                           // becomes "x64_QuillFolder".
                           return (*info.param.folder ? "x64_" : "") + name.substr(0, name.find('.'));
                         });

}  // namespace
