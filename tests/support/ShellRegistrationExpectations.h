// What the registry holds once the program registered itself with the shell.
#pragma once
#include <windows.h>

#include <string>

namespace testsupport {

inline constexpr char ExplorerKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
inline constexpr char ApprovedKeyPath[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

std::string FolderClassKey();  // "CLSID\{...}" under HKCR
std::string JunctionKey(const std::string &place);  // under HKLM

// A gtest failure for every row of the shell registration of the program file programPath that
// is missing or differs (text, REG_SZ with one terminator; the attributes as 4-byte REG_NONE),
// with the junction under place and not under the other place.
void ExpectShellRegistration(const std::string &programPath, const std::string &place);
// A gtest failure for each of the file types, the class key and the junctions still present.
void ExpectNoShellRegistration();
// A REG_SZ value of exactly this text and one terminator.
void ExpectString(HKEY root, const std::string &path, const char *name, const std::string &text);

}  // namespace testsupport
