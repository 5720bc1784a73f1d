// A second process for the folder's tests.
//   hold EVENT   takes both semaphores of the folder, signals EVENT and hangs until killed.
//   create DLL   creates one root folder through DLL's factory; exit code 0 when it worked.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstring>

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "hold") == 0) {
    HANDLE factory = CreateSemaphoreA(nullptr, 1, 1, "QuillFolder.QF_Root.FactorySemaphore");
    HANDLE root = CreateSemaphoreA(nullptr, 1, 1, "QuillFolder.QF_Root.RootSemaphore");
    if (WaitForSingleObject(factory, 10000) != WAIT_OBJECT_0) return 2;
    if (WaitForSingleObject(root, 10000) != WAIT_OBJECT_0) return 3;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    if (ready) SetEvent(ready);
    Sleep(INFINITE);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "create") == 0) {
    CoInitialize(nullptr);
    HMODULE dll = LoadLibraryA(argv[2]);
    if (!dll) return 4;
    auto getClassObject = reinterpret_cast<HRESULT(WINAPI *)(REFCLSID, REFIID, void **)>(
        reinterpret_cast<void *>(GetProcAddress(dll, "DllGetClassObject")));
    const CLSID clsid = {0x6F3A29D4, 0x81C5, 0x4E0B, {0x9B, 0x27, 0x3D, 0x5C, 0x7E, 0x1A, 0x4B, 0x62}};
    IClassFactory *factory = nullptr;
    if (!getClassObject || FAILED(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void **>(&factory))))
      return 5;
    IShellFolder *root = nullptr;
    const HRESULT hr = factory->CreateInstance(nullptr, IID_IShellFolder, reinterpret_cast<void **>(&root));
    if (root) root->Release();
    factory->Release();
    return SUCCEEDED(hr) ? 0 : 6;
  }
  return 1;
}
