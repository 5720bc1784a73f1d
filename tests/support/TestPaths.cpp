/*
 * Builds Windows paths inside Wine for the built files and test executables, makes unique temp
 * folders and deletes or copies files through the Win32 and shell APIs.
 */
#include "tests/support/TestPaths.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <vector>

namespace testsupport {

// Wine shows the host's root as drive Z:.
std::string HostToWinePath(std::string host) {
  for (char &c : host)
    if (c == '/') c = '\\';
  // Example: "/home/b/bin" becomes "Z:\home\b\bin".
  return "Z:" + host;
}

std::string DeliverablesDir() { return HostToWinePath(QL_BIN_DIR_HOST); }
std::string TestExecutablesDir() { return HostToWinePath(QL_TEST_BIN_DIR_HOST); }

std::string MakeTempDir(const std::string &tag) {
  // Atomic, so threads of one process never build the same name.
  static std::atomic<int> counter{0};
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  for (;;) {
    std::string dir = std::string(temp) + "ql-" + tag + "-" + std::to_string(GetCurrentProcessId()) +
                      "-" + std::to_string(counter++);
    if (CreateDirectoryA(dir.c_str(), nullptr)) return dir;
    // Only a name clash retries with the next counter value; any other failure gives an empty
    // string.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
}

bool RemoveTree(const std::string &dir) {
  // An empty path is refused before the shell is asked to delete anything.
  if (dir.empty()) return false;
  std::vector<char> from(dir.begin(), dir.end());
  from.push_back('\0');
  from.push_back('\0');  // SHFileOperation takes a double-zero-terminated list
  SHFILEOPSTRUCTA op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.data();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  return SHFileOperationA(&op) == 0;
}

bool CopyFileTo(const std::string &from, const std::string &to) {
  // FALSE means an existing target is overwritten.
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != FALSE;
}

}  // namespace testsupport
