// The in-process server's entry points.
#include <windows.h>
#include <objbase.h>

#include "folder/QFRegister.h"
#include "folder/QFServer.h"
#include "folder/QF_Root.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    qfserver::SetInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  // OLE, registry and shell calls under the loader lock can deadlock the host: the load sequence
  // runs on the first DllGetClassObject, its reverse when DllCanUnloadNow lets us go. A host that
  // frees us without asking gets its semaphore handles back at least.
  if (reason == DLL_PROCESS_DETACH && !reserved) qfserver::CloseSemaphores();
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void **ppv) {
  try {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_QuillFolder)) return CLASS_E_CLASSNOTAVAILABLE;
    qfserver::LoadServer();
    return GetFolderFactory(riid, ppv);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

extern "C" HRESULT WINAPI DllCanUnloadNow() {
  try {
    if (qfserver::ObjectCount() != 0 || qfserver::FactoryRefCount() != 0) return S_FALSE;
    qfserver::UnloadServer();
    return S_OK;
  } catch (...) {
    return S_FALSE;
  }
}

extern "C" HRESULT WINAPI DllRegisterServer() {
  try {
    return RegisterFolderServer(qfserver::Instance());
  } catch (...) {
    return E_FAIL;
  }
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  try {
    return UnregisterFolderServer();
  } catch (...) {
    return E_FAIL;
  }
}
