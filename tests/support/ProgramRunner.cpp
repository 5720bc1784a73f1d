/*
 * Runs programs and waits on their windows. Launch builds the command line and starts the process;
 * FindProcessWindow walks the top-level windows for one of a class in a given process; WaitUntil
 * polls a condition while pumping messages. ProgramUnderTest copies the built files into a fresh
 * temporary folder and starts the exe there. Start waits for the main window, then the clips
 * window, then an idle message loop. Stop sends the unload message and kills the process on
 * timeout; the destructor stops, closes handles and removes the folder.
 */
#include "tests/support/ProgramRunner.h"

#include <vector>

#include "tests/support/TestPaths.h"

namespace testsupport {

namespace {

constexpr char MainWindowClass[] = "TNotReallyWindow";
// WM_USER (1024) is the request to end that Stop posts to the main window.
constexpr UINT UnloadMessage = WM_USER;

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool Launch(const std::string &exe, const std::string &args, const std::string &workDir,
            PROCESS_INFORMATION &pi) {
  // The exe path is quoted so spaces in it are kept; args are appended as given.
  std::string commandLine = "\"" + exe + "\"";
  if (!args.empty()) commandLine += " " + args;
  // CreateProcessA may write to the command line, so it gets a writable, null-terminated copy.
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  return CreateProcessA(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &si, &pi) != FALSE;
}

struct FindData {
  DWORD processId;
  const char *className;
  HWND found;
};

BOOL CALLBACK FindWindowOfProcess(HWND hwnd, LPARAM lParam) {
  auto *data = reinterpret_cast<FindData *>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != data->processId) return TRUE;
  char name[128];
  if (GetClassNameA(hwnd, name, sizeof name) && lstrcmpA(name, data->className) == 0) {
    data->found = hwnd;
    // FALSE ends the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

bool WaitUntil(const std::function<bool()> &cond, DWORD timeoutMs, DWORD pollMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (cond()) return true;
    // One last check after the timeout counts a condition that turned true during the final sleep.
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wrap.
    if (GetTickCount() - start >= timeoutMs) return cond();
    PumpMessages();
    Sleep(pollMs);
  }
}

bool NamedMutexExists(const char *name) {
  // Absence and denied access both give false.
  HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

HWND FindProcessWindow(DWORD processId, const char *className) {
  FindData data{processId, className, nullptr};
  EnumWindows(&FindWindowOfProcess, reinterpret_cast<LPARAM>(&data));
  return data.found;
}

RunResult RunAndWait(const std::string &exe, const std::string &args, DWORD timeoutMs,
                     const std::string &workDir) {
  RunResult result;
  PROCESS_INFORMATION pi{};
  // By default the exe's folder: "C:\t\a.exe" gives "C:\t".
  const std::string dir = workDir.empty() ? exe.substr(0, exe.find_last_of('\\')) : workDir;
  const DWORD start = GetTickCount();
  if (!Launch(exe, args, dir, pi)) return result;
  // On timeout the process is terminated with code 1; finished stays false and exitCode stays 0.
  const DWORD wait = WaitForSingleObject(pi.hProcess, timeoutMs);
  result.elapsedMs = GetTickCount() - start;
  if (wait == WAIT_OBJECT_0) {
    result.finished = true;
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
  } else {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return result;
}

ProgramUnderTest::ProgramUnderTest(const std::string &tag) : dir_(MakeTempDir(tag)) {
  const std::string from = DeliverablesDir();
  // Not the help file: every test's start is a first start, and its help window would take the
  // foreground from the windows the tests type into.
  for (const char *pattern : {"\\*.exe", "\\*.dll", "\\*.ico"}) {
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((from + pattern).c_str(), &fd);
    // A pattern with no matches is skipped.
    if (find == INVALID_HANDLE_VALUE) continue;
    do {
      CopyFileTo(from + "\\" + fd.cFileName, dir_ + "\\" + fd.cFileName);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
  }
}

ProgramUnderTest::~ProgramUnderTest() {
  // If Stop fails it has already killed the process; the handles are then closed before the
  // folder, whose files they may hold, is removed.
  if (IsRunning() && !Stop(10000)) Kill();
  CloseHandles();
  RemoveTree(dir_);
}

bool ProgramUnderTest::Start(const std::string &args, DWORD timeoutMs, const std::string &workDir) {
  // Handles from an earlier run are closed so pi_ can be reused.
  CloseHandles();
  if (!Launch(ExePath(), args, workDir.empty() ? dir_ : workDir, pi_)) return false;
  // False when the process exits or the timeout passes before the main window appears.
  if (!WaitUntil([&] { return MainWindow() != nullptr || !IsRunning(); }, timeoutMs) ||
      MainWindow() == nullptr)
    return false;
  // The window is listed while it is still being created, and anything that pumps messages during
  // the start (shell notifications, a message box) makes the process look idle early: wait for the
  // clips window, created last, then for the message loop.
  WaitUntil([&] { return FindProcessWindow(ProcessId(), "TClipperWnd") != nullptr || !IsRunning(); },
            timeoutMs);
  WaitForInputIdle(pi_.hProcess, timeoutMs);
  return MainWindow() != nullptr;
}

bool ProgramUnderTest::Stop(DWORD timeoutMs) {
  if (!pi_.hProcess) return true;
  // Without a main window nothing is posted, and the process only gets the wait.
  if (HWND main = MainWindow()) PostMessageA(main, UnloadMessage, 0, 0);
  if (WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0) return true;
  Kill();
  return false;
}

void ProgramUnderTest::Kill() {
  if (!pi_.hProcess) return;
  TerminateProcess(pi_.hProcess, 1);
  // The handles stay open, so ExitCode still reads 1 afterwards.
  WaitForSingleObject(pi_.hProcess, 5000);
}

bool ProgramUnderTest::IsRunning() const {
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD ProgramUnderTest::ExitCode() const {
  // STILL_ACTIVE is also reported when no process was ever started.
  DWORD code = STILL_ACTIVE;
  if (pi_.hProcess) GetExitCodeProcess(pi_.hProcess, &code);
  return code;
}

HWND ProgramUnderTest::MainWindow() const {
  return pi_.hProcess ? FindProcessWindow(pi_.dwProcessId, MainWindowClass) : nullptr;
}

RunResult ProgramUnderTest::RunSecondInstance(const std::string &args, DWORD timeoutMs,
                                              const std::string &workDir) const {
  // An empty workDir makes RunAndWait use the exe's folder, dir_.
  return RunAndWait(ExePath(), args, timeoutMs, workDir);
}

void ProgramUnderTest::CloseHandles() {
  if (pi_.hThread) CloseHandle(pi_.hThread);
  if (pi_.hProcess) CloseHandle(pi_.hProcess);
  pi_ = {};
}

}  // namespace testsupport
