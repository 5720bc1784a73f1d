// What the library shares between its objects: the server counters, the two cross-process
// semaphores, and what the load sequence sets up (icon path, shell allocator, OLE, formats).
#pragma once
#include <windows.h>
#include <objbase.h>

#include <string>

// {6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B62}
inline constexpr CLSID CLSID_QuillFolder = {
    0x6F3A29D4, 0x81C5, 0x4E0B, {0x9B, 0x27, 0x3D, 0x5C, 0x7E, 0x1A, 0x4B, 0x62}};

inline constexpr char FactorySemaphoreName[] = "QuillFolder.QF_Root.FactorySemaphore";
inline constexpr char RootSemaphoreName[] = "QuillFolder.QF_Root.RootSemaphore";
// Bounds of the cross-process waits: a process that hangs or dies holding a semaphore must not
// hang every browser. Nothing the semaphores guard is shared between processes, so going on
// unserialised after a time-out is safe.
inline constexpr DWORD RootWaitBoundMs = 300;
inline constexpr DWORD FactoryWaitBoundMs = 1000;

namespace qfserver {

// The module whose resources and window classes are ours (the DLL, or the test executable that
// links the folder's code).
HINSTANCE Instance();
void SetInstance(HINSTANCE instance);

// Every live object, view window and server lock keeps the library loaded.
void ObjectCreated();
void ObjectDestroyed();
LONG ObjectCount();
LONG AddFactoryRef();
LONG ReleaseFactoryRef();
LONG FactoryRefCount();
// LockServer: false for an unlock without a matching lock (which changes nothing).
bool Lock(bool lock);

// The load sequence, once per process until UnloadServer; safe to call again.
void LoadServer();
// The reverse: semaphores closed, OLE balanced, allocator released, icon path cleared.
void UnloadServer();
bool IsLoaded();
// Closes the semaphore handles only (safe under the loader lock).
void CloseSemaphores();

const std::string &IconPath();
IMalloc *ShellAllocator();
UINT ClipboardFormat(int index);  // the seven registered formats of the drag source
inline constexpr int ClipboardFormatCount = 7;

// A held cross-process semaphore, released on every path. Waits at most its bound; after one
// time-out the next waits only probe (without waiting) until one succeeds again.
class TSemaphoreHold {
 public:
  enum Which { Factory, Root };
  explicit TSemaphoreHold(Which which);
  ~TSemaphoreHold();
  TSemaphoreHold(const TSemaphoreHold &) = delete;
  TSemaphoreHold &operator=(const TSemaphoreHold &) = delete;
  bool Acquired() const { return acquired_; }

 private:
  HANDLE handle_ = nullptr;
  bool acquired_ = false;
};

// Counts the creation pause draws (0..29): an unseeded generator of our own.
DWORD NextPauseMs();

}  // namespace qfserver
