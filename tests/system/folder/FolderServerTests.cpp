// QuillFolder.dll as a browser loads it: the entry points, the unload counting, the library's own
// registration, and creation across processes (one holding the semaphores and hanging).
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "common/registry.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/ShellBrowserHost.h"
#include "tests/support/TestPaths.h"
#include "tests/system/folder/FolderDll.h"

using namespace testsupport;
using namespace foldersystem;

namespace {

// CR abbreviates HKEY_CLASSES_ROOT, and ServerKey is the InprocServer32 subkey of the folder's
// class key.
const HKEY CR = HKEY_CLASSES_ROOT;
const std::string ServerKey = std::string(ClassKey) + "\\InprocServer32";
// A class id that differs from the folder's only in its last digit. A server registered under it
// must survive the folder's register and unregister.
constexpr char NeighbourKey[] = "CLSID\\{6F3A29D4-81C5-4E0B-9B27-3D5C7E1A4B63}";

// Returns the value's bytes up to the first NUL, or "<missing>" when the value cannot be read, so
// an absent value shows plainly in a failed expectation.
std::string ReadText(HKEY root, const std::string &path, const char *name = nullptr) {
  const auto raw = ReadRawValue(root, path, name);
  return raw ? std::string(raw->bytes.c_str()) : std::string("<missing>");
}

// Each test runs with OLE initialised on its thread and ends with the folder's class key deleted,
// so a registration one test makes does not reach the next.
class ComThread : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override {
    SHDeleteKeyA(CR, ClassKey);
    OleUninitialize();
  }
};

using ServerTest = ComThread;

TEST_F(ServerTest, OtherClassIdsAndInterfaces) {
  FolderDll dll(BuiltFolderDll());
  ASSERT_TRUE(dll.Loaded());
  // out starts non-null so the test sees the entry point clear it on failure; root below is set up
  // the same way.
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, dll.getClassObject(CLSID_ShellDesktop, IID_IClassFactory, &out));
  EXPECT_EQ(nullptr, out);
  out = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_NOINTERFACE, dll.getClassObject(FolderClsid, IID_IShellFolder, &out));
  EXPECT_EQ(nullptr, out);

  IClassFactory *factory = nullptr;
  ASSERT_EQ(S_OK, dll.getClassObject(FolderClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)));
  IShellFolder *root = reinterpret_cast<IShellFolder *>(1);
  EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IShellFolder, nullptr));
  // No aggregation is built: any outer object is refused, IUnknown too.
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            factory->CreateInstance(reinterpret_cast<IUnknown *>(factory), IID_IUnknown,
                                    reinterpret_cast<void **>(&root)));
  EXPECT_EQ(nullptr, root);
  EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IShellView, reinterpret_cast<void **>(&root)));
  EXPECT_EQ(nullptr, root);
  // The failed creations left nothing alive.
  factory->Release();
  // S_OK here means the failed creations left no object or lock counted against unloading.
  EXPECT_EQ(S_OK, dll.canUnloadNow());
}

TEST_F(ServerTest, UnloadWaitsForEveryObjectAndWindow) {
  FolderDll dll(BuiltFolderDll());
  ASSERT_TRUE(dll.Loaded());
  using Hold = std::function<std::function<void()>(IClassFactory *, IShellFolder *)>;
  // A hand-built item id: its first byte gives a size of 64 and "Riverurov" starts at offset 2. In
  // a 66-byte buffer, the two zero bytes after the first 64 end the id list.
  const std::string river = [] {
    std::string item(66, '\0');
    item[0] = 64;
    memcpy(&item[2], "Riverurov", 9);
    return item;
  }();
  LPCITEMIDLIST riverId = reinterpret_cast<LPCITEMIDLIST>(river.data());
  // Each case takes one kind of reference on the library and returns the function that gives it
  // back.
  const struct {
    const char *label;
    Hold hold;  // takes something of the library and gives back its release
  } cases[] = {
      {"factory", [](IClassFactory *f, IShellFolder *) { f->AddRef(); return [f] { f->Release(); }; }},
      {"server lock", [](IClassFactory *f, IShellFolder *) {
         f->LockServer(TRUE);
         return [f] { f->LockServer(FALSE); };
       }},
      {"root", [](IClassFactory *, IShellFolder *r) { r->AddRef(); return [r] { r->Release(); }; }},
      {"enumerator", [](IClassFactory *, IShellFolder *r) {
         IEnumIDList *e = nullptr;
         r->EnumObjects(nullptr, SHCONTF_FOLDERS, &e);
         return [e] { e->Release(); };
       }},
      {"icon extractor", [&](IClassFactory *, IShellFolder *r) {
         IUnknown *x = nullptr;
         r->GetUIObjectOf(nullptr, 1, &riverId, IID_IExtractIconW, nullptr, reinterpret_cast<void **>(&x));
         return [x] { x->Release(); };
       }},
      {"board folder", [&](IClassFactory *, IShellFolder *r) {
         IShellFolder *b = nullptr;
         r->BindToObject(riverId, nullptr, IID_IShellFolder, reinterpret_cast<void **>(&b));
         return [b] { b->Release(); };
       }},
      {"view with its window", [](IClassFactory *, IShellFolder *r) {
         // A view needs a browser host, so this case keeps a view window alive until the host is
         // closed.
         ShellBrowserHost *host = ShellBrowserHost::Create();
         host->Open(r);
         return [host] {
           host->Close();
           host->Release();
         };
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    IClassFactory *factory = nullptr;
    ASSERT_EQ(S_OK, dll.getClassObject(FolderClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)));
    IShellFolder *root = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IShellFolder, reinterpret_cast<void **>(&root)));
    // The hold is taken before the root and factory are released, so it is the only thing left
    // alive when canUnloadNow is asked. The answer must be S_FALSE while it is held and S_OK once
    // it is released.
    std::function<void()> release = c.hold(factory, root);
    root->Release();
    factory->Release();
    EXPECT_EQ(S_FALSE, dll.canUnloadNow());
    release();
    EXPECT_EQ(S_OK, dll.canUnloadNow());
  }
  // An unmatched unlock leaves the count at 0.
  IClassFactory *factory = nullptr;
  ASSERT_EQ(S_OK, dll.getClassObject(FolderClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)));
  // An unlock with no prior lock still returns S_OK. If it had pushed the count to -1, the later
  // LockServer(TRUE) would bring it back to 0, and canUnloadNow would give S_OK where S_FALSE is
  // expected.
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  factory->Release();
  EXPECT_EQ(S_OK, dll.canUnloadNow());
  factory = nullptr;
  ASSERT_EQ(S_OK, dll.getClassObject(FolderClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)));
  factory->LockServer(TRUE);
  factory->Release();
  EXPECT_EQ(S_FALSE, dll.canUnloadNow());
  ASSERT_EQ(S_OK, dll.getClassObject(FolderClsid, IID_IClassFactory, reinterpret_cast<void **>(&factory)));
  factory->LockServer(FALSE);
  factory->Release();
  EXPECT_EQ(S_OK, dll.canUnloadNow());
}

TEST_F(ServerTest, FreeUnusedLibrariesUnloadsAndASecondLoadWorks) {
  {
    // Registration is done through a scoped load that is freed again, so CoCreateInstance below
    // has to load the library itself from the registry.
    FolderDll dll(BuiltFolderDll());
    ASSERT_EQ(S_OK, dll.registerServer());
  }
  ASSERT_EQ(nullptr, GetModuleHandleA("QuillFolder.dll"));
  // Two rounds show the library can be loaded again after CoFreeUnusedLibraries has unloaded it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    IShellFolder *root = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(FolderClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellFolder,
                                     reinterpret_cast<void **>(&root)));
    ASSERT_NE(nullptr, GetModuleHandleA("QuillFolder.dll"));
    IEnumIDList *items = nullptr;
    // One item id is enumerated and freed first, so the root has done real work before the unload
    // checks.
    ASSERT_EQ(S_OK, root->EnumObjects(nullptr, SHCONTF_FOLDERS, &items));
    LPITEMIDLIST id = nullptr;
    EXPECT_EQ(S_OK, items->Next(1, &id, nullptr));
    CoTaskMemFree(id);
    items->Release();
    CoFreeUnusedLibraries();
    // While the root is still held the library must stay loaded; only after its release may
    // CoFreeUnusedLibraries remove it.
    EXPECT_NE(nullptr, GetModuleHandleA("QuillFolder.dll")) << "unloaded under a live root";
    root->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(nullptr, GetModuleHandleA("QuillFolder.dll"));
  }
}

class RegistrationTest : public ComThread {
 protected:
  void SetUp() override {
    ComThread::SetUp();
    // The class key is removed before each test, and the program's registry is reset at both ends,
    // so each test starts with no registration.
    SHDeleteKeyA(CR, ClassKey);
    ResetProgramRegistry();
  }
  void TearDown() override {
    SHDeleteKeyA(CR, NeighbourKey);
    ResetProgramRegistry();
    ComThread::TearDown();
  }
};

TEST_F(RegistrationTest, AloneFromAPathWithABlankAndBack) {
  // A neighbouring class with another server path, which the folder's registration must leave
  // untouched.
  ASSERT_TRUE(RegWriteString(CR, (std::string(NeighbourKey) + "\\InprocServer32").c_str(), nullptr, true,
                             "C:\\other.dll"));
  // The directory name contains a blank, and the server path is expected to be registered in its
  // short form, with no blank.
  const std::string dir = MakeTempDir("folder blank");
  const std::string path = dir + "\\QuillFolder.dll";
  ASSERT_TRUE(CopyFileTo(BuiltFolderDll(), path));
  {
    FolderDll dll(path);
    ASSERT_TRUE(dll.Loaded());
    ASSERT_EQ(S_OK, dll.registerServer());
    char shortPath[MAX_PATH] = "";
    ASSERT_GT(GetShortPathNameA(path.c_str(), shortPath, MAX_PATH), 0u);
    EXPECT_EQ(shortPath, ReadText(CR, ServerKey));
    EXPECT_EQ(std::string::npos, ReadText(CR, ServerKey).find(' '));
    EXPECT_EQ("Apartment", ReadText(CR, ServerKey, "ThreadingModel"));
    const auto description = ReadRawValue(CR, ClassKey, nullptr);
    ASSERT_TRUE(description);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), description->type);
    // When the library registers alone, the class key's default value is an empty REG_SZ.
    EXPECT_EQ("", ReadText(CR, ClassKey));
    // Alone, the class key goes with its server key.
    EXPECT_EQ(S_OK, dll.unregisterServer());
    EXPECT_FALSE(KeyExists(CR, ClassKey));
    // A second unregister with nothing left to remove still returns S_OK.
    EXPECT_EQ(S_OK, dll.unregisterServer());  // nothing left to remove: still fine
  }
  EXPECT_EQ("C:\\other.dll", ReadText(CR, std::string(NeighbourKey) + "\\InprocServer32"));
  RemoveTree(dir);
}

TEST_F(RegistrationTest, AfterTheProgramsRegistrationTheNameAndItsKeysStay) {
  // The program's -INITREG names the class "Clipboard Vorn". The library's register and unregister
  // must then keep that name and the ShellFolder subkey, and remove only the server key.
  ProgramUnderTest program("folder reg");
  ASSERT_EQ(0u, program.RunSecondInstance("-INITREG").exitCode);
  ASSERT_EQ("Clipboard Vorn", ReadText(CR, ClassKey));
  {
    FolderDll dll(program.Dir() + "\\QuillFolder.dll");
    ASSERT_TRUE(dll.Loaded());
    ASSERT_EQ(S_OK, dll.registerServer());
    EXPECT_EQ("Clipboard Vorn", ReadText(CR, ClassKey));
    EXPECT_EQ(S_OK, dll.unregisterServer());
  }
  EXPECT_TRUE(KeyExists(CR, ClassKey));
  EXPECT_FALSE(KeyExists(CR, ServerKey));
  EXPECT_TRUE(KeyExists(CR, std::string(ClassKey) + "\\ShellFolder"));
  EXPECT_EQ("Clipboard Vorn", ReadText(CR, ClassKey));
  // -CLEARREG removes the program's registration again, so later tests start clean.
  EXPECT_EQ(0u, program.RunSecondInstance("-CLEARREG").exitCode);
}

// Creation across processes.
class CrossProcessTest : public ComThread {
 protected:
  // Kills the helper if one was started, because a "hold" helper never exits on its own; TearDown
  // also closes both of its handles.
  void TearDown() override {
    if (helper_.hProcess) {
      TerminateProcess(helper_.hProcess, 1);
      WaitForSingleObject(helper_.hProcess, 5000);
      CloseHandle(helper_.hProcess);
      CloseHandle(helper_.hThread);
    }
    ComThread::TearDown();
  }
  bool StartHelper(const std::string &args) {
    // The helper path is quoted so a blank in it does not split the command line.
    std::string line = "\"" + HelperExe() + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // helper_ keeps the process and thread handles for the waits below and for TearDown.
    return CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &helper_);
  }
  PROCESS_INFORMATION helper_{};
};

TEST_F(CrossProcessTest, ASecondCreationWaitsForTheFirstAndItsPause) {
  FolderDll dll(BuiltFolderDll());
  ASSERT_TRUE(dll.Loaded());
  IShellFolder *root = dll.CreateRoot();  // the load sequence made the semaphores
  ASSERT_NE(nullptr, root);
  HANDLE factory = OpenSemaphoreA(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE,
                                  "QuillFolder.QF_Root.FactorySemaphore");
  ASSERT_NE(nullptr, factory);
  // This process is the first creator: it holds the semaphore while the helper tries.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(factory, 2000));
  ASSERT_TRUE(StartHelper("create \"" + BuiltFolderDll() + "\""));
  // If the helper has not exited after 400 ms, it is taken to be blocked on the semaphore this
  // process holds.
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(helper_.hProcess, 400)) << "did not wait for the first";
  LARGE_INTEGER frequency, released, ended;
  QueryPerformanceFrequency(&frequency);
  // The counter is read just before the release, so the measured time covers the helper's acquire,
  // its pause and its exit.
  QueryPerformanceCounter(&released);
  ReleaseSemaphore(factory, 1, nullptr);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(helper_.hProcess, 10000));
  QueryPerformanceCounter(&ended);
  DWORD code = 99;
  GetExitCodeProcess(helper_.hProcess, &code);
  EXPECT_EQ(0u, code);
  // It acquired only after the release and then paused at least 5 ms.
  EXPECT_GE((ended.QuadPart - released.QuadPart) * 1000 / frequency.QuadPart, 5);
  CloseHandle(factory);
  root->Release();
}

TEST_F(CrossProcessTest, AHungOrKilledHolderDoesNotHangCreationOrEnumeration) {
  FolderDll dll(BuiltFolderDll());
  ASSERT_TRUE(dll.Loaded());
  // A manual-reset event that the helper signals once it holds both semaphores.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "QuillFolderTest.HolderReady");
  ASSERT_TRUE(StartHelper("hold QuillFolderTest.HolderReady"));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 10000));
  CloseHandle(ready);

  // A watchdog ends the test process rather than let it hang for good.
  std::atomic<bool> done{false};
  // 600 sleeps of 100 ms give creation and enumeration about 60 seconds in all before the process
  // is ended with exit code 3.
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !done; ++i) Sleep(100);
    if (!done) {
      ADD_FAILURE() << "creation or enumeration hung";
      ExitProcess(3);
    }
  });
  // Phase 0 runs while the helper still holds both semaphores, and phase 1 runs after it has been
  // killed.
  for (int phase = 0; phase < 2; ++phase) {
    SCOPED_TRACE(phase == 0 ? "holder hung" : "holder killed");
    IShellFolder *root = dll.CreateRoot();
    ASSERT_NE(nullptr, root);
    IEnumIDList *items = nullptr;
    ASSERT_EQ(S_OK, root->EnumObjects(nullptr, SHCONTF_FOLDERS, &items));
    int count = 0;
    LPITEMIDLIST id = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &id, &fetched) == S_OK) {
      ++count;
      CoTaskMemFree(id);
    }
    // The root's enumeration is expected to give two items in both phases.
    EXPECT_EQ(2, count);
    items->Release();
    root->Release();
    if (phase == 0) {
      // The helper is killed only after the first phase, and TearDown still closes its handles.
      TerminateProcess(helper_.hProcess, 1);
      WaitForSingleObject(helper_.hProcess, 5000);
    }
  }
  // Setting done lets the watchdog leave its loop within 100 ms, so join returns instead of the
  // watchdog ending the process.
  done = true;
  watchdog.join();
}

}  // namespace
