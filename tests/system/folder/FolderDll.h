// QuillFolder.dll loaded the way a browser loads it, from a given path.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

namespace foldersystem {

// {6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}
inline constexpr CLSID FolderClsid = {0x6F3A29D4, 0x81C5, 0x4E0B,
                                      {0x9B, 0x27, 0x3D, 0x5C, 0x7E, 0x1A, 0x4B, 0x62}};
inline constexpr char ClassKey[] = "CLSID\\{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}";

class FolderDll {
 public:
  explicit FolderDll(const std::string &path);
  ~FolderDll();
  FolderDll(const FolderDll &) = delete;
  FolderDll &operator=(const FolderDll &) = delete;
  bool Loaded() const { return module_ && getClassObject && canUnloadNow && registerServer && unregisterServer; }
  HMODULE Module() const { return module_; }
  // A root folder through the factory; null on failure.
  IShellFolder *CreateRoot() const;

  HRESULT(WINAPI *getClassObject)(REFCLSID, REFIID, void **) = nullptr;
  HRESULT(WINAPI *canUnloadNow)() = nullptr;
  HRESULT(WINAPI *registerServer)() = nullptr;
  HRESULT(WINAPI *unregisterServer)() = nullptr;

 private:
  HMODULE module_ = nullptr;
};

std::string BuiltFolderDll();  // BUILD/bin/QuillFolder.dll
std::string HelperExe();      // FolderHelper.exe

}  // namespace foldersystem
