/*
 * Loads a folder library from a path and resolves its four COM entry points by name. Any entry
 * point that is missing stays null, so Loaded() is false, and the destructor frees the library.
 * CreateRoot asks getClassObject for FolderClsid's class factory and creates one IShellFolder
 * through it, returning null if the factory is refused. getClassObject is called without a check,
 * so Loaded() must be true first.
 */
#include "tests/system/folder/FolderDll.h"

#include "tests/support/TestPaths.h"

namespace foldersystem {

FolderDll::FolderDll(const std::string &path) {
  module_ = LoadLibraryA(path.c_str());
  if (!module_) return;
  const auto entry = [this](const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(module_, name));
  };
  getClassObject = reinterpret_cast<decltype(getClassObject)>(entry("DllGetClassObject"));
  canUnloadNow = reinterpret_cast<decltype(canUnloadNow)>(entry("DllCanUnloadNow"));
  registerServer = reinterpret_cast<decltype(registerServer)>(entry("DllRegisterServer"));
  unregisterServer = reinterpret_cast<decltype(unregisterServer)>(entry("DllUnregisterServer"));
}

FolderDll::~FolderDll() {
  if (module_) FreeLibrary(module_);
}

IShellFolder *FolderDll::CreateRoot() const {
  IClassFactory *factory = nullptr;
  if (FAILED(getClassObject(FolderClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)))) return nullptr;
  IShellFolder *root = nullptr;
  factory->CreateInstance(nullptr, IID_IShellFolder, reinterpret_cast<void **>(&root));
  factory->Release();
  return root;
}

// Both paths are built from the test support's directories, so they follow wherever the build puts
// its outputs.
std::string BuiltFolderDll() { return testsupport::DeliverablesDir() + "\\QuillFolder.dll"; }
std::string HelperExe() { return testsupport::TestExecutablesDir() + "\\FolderHelper.exe"; }

}  // namespace foldersystem
