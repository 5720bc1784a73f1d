// Where the built deliverables and test executables are, as Windows paths inside Wine.
#pragma once
#include <string>

namespace testsupport {

// Windows path of a host path.
std::string HostToWinePath(std::string host);
std::string DeliverablesDir();   // BUILD/bin
std::string TestExecutablesDir();  // BUILD/tests
// A fresh, empty folder under the prefix's temp folder; removed by RemoveTree.
std::string MakeTempDir(const std::string &tag);
bool RemoveTree(const std::string &dir);
bool CopyFileTo(const std::string &from, const std::string &to);

}  // namespace testsupport
