// The tests' file browser as a program of its own, for looking at a folder's views by hand and for
// screenshots:  ShellBrowser.exe [--wine-like] [location]
// The location is what the desktop folder parses ("::{CLSID}" for a namespace folder, or a path);
// without one it opens Quillory's folder.
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "tests/support/ShellBrowserHost.h"

namespace {

// The same class id as FolderClsid, written in the form the desktop folder parses as a namespace
// location.
constexpr char DefaultLocation[] = "::{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}";

// Parses the location through the desktop folder and binds the resulting item id to an
// IShellFolder. It returns null when getting the desktop, parsing or binding fails, and the caller
// owns the reference it returns.
IShellFolder *BindFolder(const std::string &location) {
  IShellFolder *desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
  // One wide character per input byte plus the terminator is room enough for the conversion. The
  // resize keeps the converted count, which includes the terminator, and pop_back then drops it. A
  // failed conversion returns 0 and leaves the string empty.
  std::wstring wide(location.size() + 1, L'\0');
  wide.resize(static_cast<size_t>(
      MultiByteToWideChar(CP_ACP, 0, location.c_str(), -1, wide.data(), static_cast<int>(wide.size()))));
  if (!wide.empty()) wide.pop_back();
  LPITEMIDLIST id = nullptr;
  IShellFolder *folder = nullptr;
  if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, wide.data(), nullptr, &id, nullptr)) && id) {
    if (FAILED(desktop->BindToObject(id, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&folder))))
      folder = nullptr;
    // The id is needed only for the bind and is freed whether the bind worked or not.
    CoTaskMemFree(id);
  }
  desktop->Release();
  return folder;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  std::string args = commandLine ? commandLine : "";
  auto mode = testsupport::ShellBrowserHost::Mode::Full;
  // --wine-like is recognised only at the very start of the command line. The blanks after it, and
  // then one enclosing pair of quotes, are stripped below.
  if (args.rfind("--wine-like", 0) == 0) {
    mode = testsupport::ShellBrowserHost::Mode::WineLike;
    args.erase(0, std::strlen("--wine-like"));
  }
  while (!args.empty() && args.front() == ' ') args.erase(0, 1);
  if (args.size() >= 2 && args.front() == '"' && args.back() == '"') args = args.substr(1, args.size() - 2);
  const std::string location = args.empty() ? DefaultLocation : args;

  testsupport::ShellBrowserHost *host = testsupport::ShellBrowserHost::Create(mode, "Shell browser");
  if (!host) return 2;
  IShellFolder *folder = BindFolder(location);
  if (!folder) {
    MessageBoxA(host->Window(), ("Cannot open " + location).c_str(), "Shell browser", MB_OK | MB_ICONSTOP);
    host->Close();
    host->Release();
    return 1;
  }
  // The second argument is "Clipboard Vorn" when no location was given, and the location text
  // otherwise.
  const HRESULT opened = host->Open(folder, args.empty() ? "Clipboard Vorn" : location.c_str());
  // This process's reference is released right after Open, whether it succeeded or not.
  folder->Release();
  if (FAILED(opened)) {
    host->Close();
    host->Release();
    return 1;
  }
  ShowWindow(host->Window(), SW_SHOWNORMAL);
  MSG msg;
  // The loop ends when the host window is gone, or when GetMessage returns 0 for WM_QUIT or -1 for
  // an error. Close is then called only if the window still exists.
  while (IsWindow(host->Window()) && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (IsWindow(host->Window())) host->Close();
  host->Release();
  return 0;
}
