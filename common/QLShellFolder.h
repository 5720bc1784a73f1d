// Where the clips folder joins the shell namespace, and opening the file browser on it.
#pragma once
#include <string>

inline constexpr char JunctionDesktop[] = "Desktop";
inline constexpr char JunctionMyComputer[] = "MyComputer";
inline constexpr char MyComputerClsid[] = "{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
inline constexpr char FolderName[] = "Clipboard Vorn";

// The junction a stored value stands for: the value becomes part of a key path, so anything
// but the two known places (a hand-edited or cut value) means the default, the Desktop.
std::string JunctionOrDefault(const std::string &stored);
// The stored JunctionPoint, read as above.
std::string ReadJunctionPoint();
// Moves the folder's junction to "Desktop" or "MyComputer" and stores the choice; any other
// text does nothing.
void SetJunctionPoint(const std::string &junction);
// Tells open file browsers that the Desktop and My Computer changed.
void NotifyJunctionPlaces();
// Opens the file browser on the clips folder where its junction is.
void BrowseClipboardFolder();
