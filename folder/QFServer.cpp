#include "folder/QFServer.h"

#include <ole2.h>
#include <shlobj.h>

#include "common/QLCoreDefs.h"
#include "common/QLWindow.h"
#include "common/registry.h"

namespace qfserver {
namespace {

HINSTANCE g_instance = nullptr;
volatile LONG g_objects = 0;
volatile LONG g_factoryRefs = 0;
volatile LONG g_locks = 0;

bool g_loaded = false;
std::string g_iconPath;
IMalloc *g_malloc = nullptr;
DWORD g_oleThread = 0;
bool g_oleInitialized = false;
UINT g_formats[ClipboardFormatCount] = {};
HANDLE g_factorySemaphore = nullptr;
HANDLE g_rootSemaphore = nullptr;
// Set by a time-out, cleared by the next successful wait.
volatile LONG g_factoryTimedOut = 0;
volatile LONG g_rootTimedOut = 0;
volatile LONG g_pauseSeed = 0;

constexpr const char *FormatNames[ClipboardFormatCount] = {
    "FileContents",     "FileGroupDescriptor", "Shell IDList Array",
    "Preferred DropEffect", "UniformResourceLocator", "FileNameMap", "FileNameMapW"};

}  // namespace

HINSTANCE Instance() { return g_instance ? g_instance : GetModuleHandleA(nullptr); }
void SetInstance(HINSTANCE instance) { g_instance = instance; }

void ObjectCreated() { InterlockedIncrement(&g_objects); }
void ObjectDestroyed() { InterlockedDecrement(&g_objects); }
LONG ObjectCount() { return InterlockedCompareExchange(&g_objects, 0, 0); }
LONG AddFactoryRef() { return InterlockedIncrement(&g_factoryRefs); }
LONG ReleaseFactoryRef() { return InterlockedDecrement(&g_factoryRefs); }
LONG FactoryRefCount() { return InterlockedCompareExchange(&g_factoryRefs, 0, 0); }

bool Lock(bool lock) {
  if (lock) {
    InterlockedIncrement(&g_locks);
    ObjectCreated();
    return true;
  }
  // Take one lock only if one is there: an unmatched unlock must not drive the count below 0.
  for (;;) {
    LONG locks = InterlockedCompareExchange(&g_locks, 0, 0);
    if (locks <= 0) return false;
    if (InterlockedCompareExchange(&g_locks, locks - 1, locks) == locks) break;
  }
  ObjectDestroyed();
  return true;
}

void LoadServer() {
  if (g_loaded) return;
  // Boards table: the icon file is found through the program's folder, not our own path.
  std::string dir = RegReadStringDef(QLRootHKey, QLEngineKey, "MainBinDir", "");
  g_iconPath = dir + "\\QuillFolder.dll";
  if (!g_malloc && FAILED(SHGetMalloc(&g_malloc))) g_malloc = nullptr;
  // Drag source: OLE for this thread, balanced at unload only when this call succeeded.
  HRESULT ole = OleInitialize(nullptr);
  g_oleInitialized = SUCCEEDED(ole);
  g_oleThread = GetCurrentThreadId();
  for (int i = 0; i < ClipboardFormatCount; ++i) g_formats[i] = RegisterClipboardFormatA(FormatNames[i]);
  // Root folder: the semaphores, shared by every process that loads the library.
  g_factorySemaphore = CreateSemaphoreA(nullptr, 1, 1, FactorySemaphoreName);
  g_rootSemaphore = CreateSemaphoreA(nullptr, 1, 1, RootSemaphoreName);
  InterlockedExchange(&g_factoryTimedOut, 0);
  InterlockedExchange(&g_rootTimedOut, 0);
  g_loaded = true;
}

void UnloadServer() {
  if (!g_loaded) return;
  g_loaded = false;
  CloseSemaphores();
  if (g_oleInitialized && g_oleThread == GetCurrentThreadId()) OleUninitialize();
  g_oleInitialized = false;
  if (g_malloc) g_malloc->Release();
  g_malloc = nullptr;
  g_iconPath.clear();
  // Window classes registered under our instance would outlive our code in the host.
  TWindow::UnregisterClasses(Instance());
}

bool IsLoaded() { return g_loaded; }

void CloseSemaphores() {
  if (g_rootSemaphore) CloseHandle(g_rootSemaphore);
  if (g_factorySemaphore) CloseHandle(g_factorySemaphore);
  g_rootSemaphore = g_factorySemaphore = nullptr;
}
const std::string &IconPath() { return g_iconPath; }
IMalloc *ShellAllocator() { return g_malloc; }
UINT ClipboardFormat(int index) {
  return index >= 0 && index < ClipboardFormatCount ? g_formats[index] : 0;
}

TSemaphoreHold::TSemaphoreHold(Which which) {
  handle_ = which == Factory ? g_factorySemaphore : g_rootSemaphore;
  volatile LONG &timedOut = which == Factory ? g_factoryTimedOut : g_rootTimedOut;
  if (!handle_) return;
  const DWORD bound = which == Factory ? FactoryWaitBoundMs : RootWaitBoundMs;
  const DWORD wait = InterlockedCompareExchange(&timedOut, 0, 0) ? 0 : bound;
  const DWORD r = WaitForSingleObject(handle_, wait);
  if (r == WAIT_OBJECT_0) {
    acquired_ = true;
    InterlockedExchange(&timedOut, 0);
  } else if (r == WAIT_TIMEOUT) {
    InterlockedExchange(&timedOut, 1);
  }
}

TSemaphoreHold::~TSemaphoreHold() {
  if (acquired_) ReleaseSemaphore(handle_, 1, nullptr);
}

DWORD NextPauseMs() {
  // A linear congruential step; unseeded, as any generator giving 0..29 will do.
  LONG next;
  for (;;) {
    LONG seed = InterlockedCompareExchange(&g_pauseSeed, 0, 0);
    next = static_cast<LONG>(static_cast<DWORD>(seed) * 1103515245u + 12345u);
    if (InterlockedCompareExchange(&g_pauseSeed, next, seed) == seed) break;
  }
  return (static_cast<DWORD>(next) >> 16) % 30;
}

}  // namespace qfserver
