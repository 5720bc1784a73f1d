// The root folder's work against the floor it cannot avoid: a named-semaphore round trip for
// every locked call and the same allocations, on a trivial in-process object.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <string>

#include "bench/support/BenchReport.h"
#include "folder/QFBoardIds.h"
#include "folder/QFBoards.h"
#include "folder/QFServer.h"
#include "folder/QF_Root.h"
#include "tests/support/TestPaths.h"

namespace {

constexpr int LockedCalls = 14;  // EnumObjects, 3 Next, 4 per board, CompareIDs, BindToObject
constexpr int Objects = 4;       // enumerator, two extractors, board folder

// The trivial object: one method that takes and gives back a named semaphore.
struct Trivial {
  HANDLE semaphore;
  virtual ~Trivial() = default;
  virtual HRESULT Call() {
    if (WaitForSingleObject(semaphore, 300) == WAIT_OBJECT_0) ReleaseSemaphore(semaphore, 1, nullptr);
    return S_OK;
  }
};

void Floor(HANDLE semaphore) {
  IMalloc *allocator = qfserver::ShellAllocator();
  void *items[2] = {allocator->Alloc(66), allocator->Alloc(66)};
  for (int i = 0; i < Objects; ++i) {
    Trivial *t = new Trivial{};
    t->semaphore = semaphore;
    t->Call();
    delete t;
  }
  Trivial t{};
  t.semaphore = semaphore;
  for (int i = 0; i < LockedCalls - Objects; ++i) t.Call();
  allocator->Free(items[0]);
  allocator->Free(items[1]);
}

void RootWork(IShellFolder *root) {
  IEnumIDList *items = nullptr;
  root->EnumObjects(nullptr, SHCONTF_FOLDERS, &items);
  LPITEMIDLIST ids[2] = {};
  ULONG fetched = 0;
  items->Next(1, &ids[0], &fetched);
  items->Next(1, &ids[1], &fetched);
  LPITEMIDLIST none = nullptr;
  items->Next(1, &none, &fetched);
  items->Release();
  for (LPITEMIDLIST id : ids) {
    STRRET name;
    root->GetDisplayNameOf(id, SHGDN_NORMAL, &name);
    SFGAOF flags = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    LPCITEMIDLIST one = id;
    root->GetAttributesOf(1, &one, &flags);
    IExtractIconA *icon = nullptr;
    root->GetUIObjectOf(nullptr, 1, &one, IID_IExtractIconA, nullptr, reinterpret_cast<void **>(&icon));
    char file[MAX_PATH];
    int index;
    UINT outFlags;
    icon->GetIconLocation(0, file, MAX_PATH, &index, &outFlags);
    icon->Release();
  }
  root->CompareIDs(0, ids[0], ids[1]);
  IShellFolder *board = nullptr;
  root->BindToObject(ids[0], nullptr, IID_IShellFolder, reinterpret_cast<void **>(&board));
  board->Release();
  FreeItemId(ids[0]);
  FreeItemId(ids[1]);
}

double MedianOfAlternation(int runs, IShellFolder *root, HANDLE semaphore, double &floorOut) {
  std::vector<double> v, f;
  for (int i = 0; i < runs; ++i) {
    double t = bench::NowMicroseconds();
    Floor(semaphore);
    f.push_back(bench::NowMicroseconds() - t);
    t = bench::NowMicroseconds();
    RootWork(root);
    v.push_back(bench::NowMicroseconds() - t);
  }
  std::sort(v.begin(), v.end());
  std::sort(f.begin(), f.end());
  floorOut = f[f.size() / 2];
  return v[v.size() / 2];
}

}  // namespace

int main() {
  OleInitialize(nullptr);
  qfserver::LoadServer();
  HANDLE floorSemaphore = CreateSemaphoreA(nullptr, 1, 1, "QuillFolderBench.Floor");
  IShellFolder *root = nullptr;
  CreateTheFolder(IID_IShellFolder, reinterpret_cast<void **>(&root));

  double floor = 0;
  double value = MedianOfAlternation(400, root, floorSemaphore, floor);
  bench::Report("root folder: enumerate, name, attributes, icons, compare, bind", value, floor, 2.0);

  // Creation: the pause is a random timed wait on a held semaphore in both.
  IClassFactory *factory = nullptr;
  GetFolderFactory(IID_IClassFactory, reinterpret_cast<void **>(&factory));
  HANDLE held = CreateSemaphoreA(nullptr, 0, 1, "QuillFolderBench.Held");
  double creation = 0, floorCreation = 0;
  constexpr int Creations = 100;
  for (int i = 0; i < Creations; ++i) {
    double t = bench::NowMicroseconds();
    WaitForSingleObject(floorSemaphore, 1000);
    WaitForSingleObject(held, qfserver::NextPauseMs() + 5);
    delete new Trivial{};
    ReleaseSemaphore(floorSemaphore, 1, nullptr);
    floorCreation += bench::NowMicroseconds() - t;
    t = bench::NowMicroseconds();
    IShellFolder *made = nullptr;
    factory->CreateInstance(nullptr, IID_IShellFolder, reinterpret_cast<void **>(&made));
    made->Release();
    creation += bench::NowMicroseconds() - t;
  }
  bench::Report("root creation, mean of 100", creation / Creations, floorCreation / Creations, 1.2);

  // A process that took both semaphores and hangs, then is killed.
  const std::string event = "QuillFolderBench.HolderReady";
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
  std::string line = "\"" + testsupport::TestExecutablesDir() + "\\FolderHelper.exe\" hold " + event;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) &&
      WaitForSingleObject(ready, 10000) == WAIT_OBJECT_0) {
    LPITEMIDLIST item = MakeBoardItemId(1);
    double t = bench::NowMicroseconds();
    STRRET name;
    root->GetDisplayNameOf(item, SHGDN_NORMAL, &name);
    const double firstLocked = bench::NowMicroseconds() - t;
    FreeItemId(item);
    char note[160];
    std::snprintf(note, sizeof note, "a locked call while a hung process holds RootSemaphore: %.0f us (bound %lu ms)",
                  firstLocked, static_cast<unsigned long>(RootWaitBoundMs));
    bench::Note(note);
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    value = MedianOfAlternation(200, root, floorSemaphore, floor);
    bench::Report("root folder work after a killed holder's time-out", value, floor, 2.0);
  } else {
    bench::Note("holder process did not start");
  }
  CloseHandle(ready);
  factory->Release();
  root->Release();
  return bench::ExitCode();
}
