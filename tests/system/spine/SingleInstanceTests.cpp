// One running instance: second starts hand their command over and end; "-UNLOAD" returns only
// once the instance is gone; logging off saves and ends like an exit but keeps auto-start.
#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"
#include "tests/system/spine/SpineFixture.h"

namespace spine {
namespace {

using SingleInstanceTest = RunningProgramTest;

// Stores text as CLCommandData under EngineKey, as REG_SZ including its terminating zero. If the
// key cannot be created, nothing is written and no error is reported.
void SetCommandData(const char *text) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, EngineKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, "CLCommandData", 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                 static_cast<DWORD>(strlen(text) + 1));
  RegCloseKey(key);
}

// The running instance must show up four ways: the named mutex, IsRunning, MainWnd holding its
// window, and a Run entry for auto-start.
TEST_F(SingleInstanceTest, RunningInstanceIsRegisteredWithMutexWindowAndAutoStart) {
  EXPECT_TRUE(NamedMutexExists("Quillory is Running"));
  EXPECT_EQ(ReadNumber(EngineKey, "IsRunning"), 1u);
  EXPECT_EQ(ReadNumber(EngineKey, "MainWnd"),
            static_cast<uint32_t>(reinterpret_cast<INT_PTR>(program->MainWindow())));
  auto run = ReadRawValue(HKEY_LOCAL_MACHINE, RunKey, "Quillory");
  ASSERT_TRUE(run.has_value());
  // The Run entry is the exe path in double quotes. c_str() cuts the raw bytes at the first zero.
  EXPECT_EQ(std::string(run->bytes.c_str()), "\"" + program->ExePath() + "\"");
  EXPECT_TRUE(FindProcessWindow(program->ProcessId(), "TWhereIsYourSmile") != nullptr);
}

// A second start with no arguments exits with 0 and leaves the first instance, its window, MainWnd
// and pause state all unchanged.
TEST_F(SingleInstanceTest, SecondStartWithoutArgumentsEndsAtOnceWithoutAWindow) {
  const HWND main = program->MainWindow();
  RunResult second = program->RunSecondInstance("");
  EXPECT_TRUE(second.finished);
  EXPECT_EQ(second.exitCode, 0u);
  EXPECT_TRUE(program->IsRunning());
  EXPECT_EQ(program->MainWindow(), main);
  EXPECT_EQ(ReadNumber(EngineKey, "MainWnd"), static_cast<uint32_t>(reinterpret_cast<INT_PTR>(main)));
  EXPECT_EQ(AskOwner(clips, WM_QL_ISPAUSED), 0);
}

// Each start toggles pause, giving 1, then 0, then 1. The switch matches in any case and after
// another word, and each toggle is stored and sent to the viewer.
TEST_F(SingleInstanceTest, PauseSwitchInAnyCaseTogglesTheRunningEngine) {
  SpineViewer viewer;
  struct Step {
    const char *args;
    LRESULT paused;
  } steps[] = {{"-pause", 1}, {"-PAUSE", 0}, {"other -PaUsE", 1}};
  for (const auto &step : steps) {
    RunResult second = program->RunSecondInstance(step.args);
    EXPECT_TRUE(second.finished) << step.args;
    EXPECT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_ISPAUSED) == step.paused; }, Patience))
        << step.args;
    EXPECT_EQ(ReadNumber(ClipperKey, "Paused"), static_cast<uint32_t>(step.paused)) << step.args;
    EXPECT_TRUE(WaitUntil([&] { return viewer.LastWParam(WM_QL_PAUSED) == WPARAM(step.paused); },
                          Patience));
  }
  // Exactly one pause notification per start, three in all.
  EXPECT_EQ(viewer.Received(WM_QL_PAUSED), 3);
}

// In the first case the unquoted path splits at its blanks, and the double blank comes back as
// one. A bare "-OPEN" writes an empty string, and the other switches leave CLCommandData alone.
TEST_F(SingleInstanceTest, HandedOverCommandsLeaveTheirTextAndEndTheNewProcess) {
  const HWND main = program->MainWindow();
  struct Case {
    const char *args;
    const char *commandData;  // nullptr: CLCommandData is not touched
  } cases[] = {
      // The command line splits the unquoted path; it is joined again with one blank.
      {"-open C:\\My Notes\\week  one.QuillClipsLib", "C:\\My Notes\\week one.QuillClipsLib"},
      {"-OPEN", ""},
      {"-config", nullptr},
      {"-initreg", nullptr},
      {"-DEBUG -PAUSE", nullptr},
  };
  for (const auto &c : cases) {
    // Reset before each case, so a case that must not write can show the value still reads
    // "untouched".
    SetCommandData("untouched");
    RunResult second = program->RunSecondInstance(c.args);
    EXPECT_TRUE(second.finished) << c.args;
    EXPECT_EQ(second.exitCode, 0u) << c.args;
    auto data = ReadRawValue(HKEY_LOCAL_MACHINE, EngineKey, "CLCommandData");
    ASSERT_TRUE(data.has_value()) << c.args;
    EXPECT_EQ(std::string(data->bytes.c_str()), c.commandData ? c.commandData : "untouched") << c.args;
    EXPECT_TRUE(program->IsRunning()) << c.args;
    EXPECT_EQ(program->MainWindow(), main) << c.args;
  }
  // Without AllowDebug no box was shown and "-PAUSE" after "-DEBUG" was acted on.
  EXPECT_TRUE(WaitUntil([&] { return AskOwner(clips, WM_QL_ISPAUSED) == 1; }, Patience));
}

// Counts messages from WM_USER to WM_USER+199 that reach the stranger window.
int strayPosts = 0;
LRESULT CALLBACK StrayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER && msg < WM_USER + 200) ++strayPosts;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(SingleInstanceTest, AStaleMainWndNamingAnotherProgramsWindowGetsNoCommand) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = StrayProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QLSpineStrangerWindow";
  RegisterClassA(&wc);
  HWND stranger = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  wc.hInstance, nullptr);
  ASSERT_NE(stranger, nullptr);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, EngineKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  const uint32_t value = static_cast<uint32_t>(reinterpret_cast<INT_PTR>(stranger));
  // Points MainWnd at the stranger's handle, written as four raw bytes.
  RegSetValueExA(key, "MainWnd", 0, REG_NONE, reinterpret_cast<const BYTE *>(&value), 4);
  RegCloseKey(key);

  strayPosts = 0;
  RunResult second = program->RunSecondInstance("-pause");
  EXPECT_TRUE(second.finished);
  // The result is ignored on purpose. It waits up to 300 ms for any post to reach the stranger.
  WaitUntil([] { return strayPosts > 0; }, 300);
  EXPECT_EQ(strayPosts, 0);
  // The running instance was not paused either, so the command reached neither window.
  EXPECT_EQ(AskOwner(clips, WM_QL_ISPAUSED), 0);
  DestroyWindow(stranger);
}

TEST_F(SingleInstanceTest, UnloadReturnsAfterTheInstanceIsGoneAndClearsTheRunningValues) {
  std::string commandLine = "\"" + program->ExePath() + "\" -UNLOAD";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(program->ExePath().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                             0, nullptr, program->Dir().c_str(), &si, &pi));
  // Watch both ends: the instance's mutex going away, then the unloading process returning.
  ASSERT_TRUE(WaitUntil([] { return !NamedMutexExists("Quillory is Running"); }, Patience, 5));
  // Time the mutex went away, measured against the moment the unloading process returns.
  const DWORD mutexGone = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  const DWORD returned = GetTickCount();
  DWORD exitCode = 1;
  GetExitCodeProcess(pi.hProcess, &exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  EXPECT_EQ(exitCode, 0u);
  // The unloading process returns at least 4900 ms after the mutex is gone.
  EXPECT_GE(returned - mutexGone, 4900u);
  EXPECT_FALSE(program->IsRunning());
  EXPECT_EQ(program->ExitCode(), 0u);
  EXPECT_EQ(ReadNumber(EngineKey, "IsRunning"), 0u);
  EXPECT_EQ(ReadNumber(EngineKey, "MainWnd"), 0u);
  // An explicit unload takes the program out of auto-start.
  EXPECT_FALSE(ReadRawValue(HKEY_LOCAL_MACHINE, RunKey, "Quillory").has_value());
}

// A logoff first asks, then ends the session. Only an end with wParam TRUE ends the program, and
// auto-start stays registered.
TEST_F(SingleInstanceTest, LogoffDestroysTheWindowsButKeepsAutoStart) {
  SpineViewer viewer;
  const HWND main = program->MainWindow();
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                  Patience, &answer));
  EXPECT_EQ(answer, TRUE);
  // Another program refused to let the session end: nothing happens.
  SendMessageTimeoutA(main, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, Patience, &answer);
  // After a refused end the owner still answers. No clip was copied, so the count is 0.
  EXPECT_EQ(AskOwner(clips, WM_QL_GETCLIPSCOUNT), 0);
  EXPECT_TRUE(program->IsRunning());
  SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, Patience, &answer);
  EXPECT_TRUE(WaitUntil([&] { return !program->IsRunning(); }, Patience));
  EXPECT_EQ(program->ExitCode(), 0u);
  // The clips window went away properly: it deactivated the bridge.
  EXPECT_TRUE(WaitUntil([&] { return viewer.Received(WM_QL_OWNERINACTIVE) > 0; }, Patience));
  EXPECT_FALSE(NamedMutexExists("Quillory is Running"));
  EXPECT_EQ(ReadNumber(EngineKey, "IsRunning"), 0u);
  EXPECT_EQ(ReadNumber(EngineKey, "MainWnd"), 0u);
  EXPECT_TRUE(ReadRawValue(HKEY_LOCAL_MACHINE, RunKey, "Quillory").has_value());
}

// Builds on CleanRegistryTest, so these tests begin with no instance running.
class NoInstanceTest : public CleanRegistryTest {};

TEST_F(NoInstanceTest, UnloadWithoutARunningInstanceEndsImmediately) {
  ProgramUnderTest program("spine-unload");
  RunResult unload = program.RunSecondInstance("-unload", 30000);
  EXPECT_TRUE(unload.finished);
  EXPECT_EQ(unload.exitCode, 0u);
  // Contrasts with the 4900 ms or more measured when an instance is running.
  EXPECT_LT(unload.elapsedMs, 4000u);
  EXPECT_FALSE(NamedMutexExists("Quillory is Running"));
}

TEST_F(NoInstanceTest, PauseSwitchWithoutARunningInstanceStartsNormally) {
  ProgramUnderTest program("spine-pause");
  ASSERT_TRUE(program.Start("-pause"));
  HWND clips = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (clips = ClipsWindowOf(program.ProcessId())) != nullptr; },
                        Patience));
  // Started as the first instance with "-pause", the program still runs unpaused.
  EXPECT_EQ(AskOwner(clips, WM_QL_ISPAUSED), 0);
  EXPECT_TRUE(program.Stop());
}

TEST_F(NoInstanceTest, RegistrationSwitchesNeverStartTheProgram) {
  ProgramUnderTest program("spine-reg");
  RunResult init = program.RunSecondInstance("-INITREG", 30000);
  EXPECT_TRUE(init.finished);
  EXPECT_EQ(ReadNumber(EngineKey, "Installed"), 1u);
  EXPECT_EQ(ReadNumber(EngineKey, "FirstUse"), 1u);
  auto dir = ReadRawValue(HKEY_LOCAL_MACHINE, EngineKey, "MainBinDir");
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(std::string(dir->bytes.c_str()), program.Dir());
  // value_or(0) lets a missing IsRunning count as not running.
  EXPECT_FALSE(ReadNumber(EngineKey, "IsRunning").value_or(0));

  RunResult clear = program.RunSecondInstance("-clearreg", 30000);
  EXPECT_TRUE(clear.finished);
  EXPECT_EQ(ReadNumber(EngineKey, "Installed"), 0u);
  EXPECT_FALSE(NamedMutexExists("Quillory is Running"));
}

// The notes file goes into a folder whose name has a blank in it.
TEST_F(NoInstanceTest, OpenSwitchAtFirstStartStoresTheNotesFileAndStarts) {
  ProgramUnderTest program("spine-open");
  // A folder with a blank in its name, unquoted on the command line: the notes browser opens the
  // file there (created when missing) and records it as the file last opened.
  const std::string folder = program.Dir() + "\\Shared notes";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(program.Start("-Open " + folder + "\\team.QuillClipsLib"));
  auto path = ReadRawValue(HKEY_LOCAL_MACHINE,
                           "Software\\Tallowmere team\\Quillory\\Properties\\WhereIsYourSmile",
                           "NotesFilePath");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(std::string(path->bytes.c_str()), folder + "\\team.QuillClipsLib");
  EXPECT_NE(GetFileAttributesA((folder + "\\team.QuillClipsLib").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(program.Stop());
}

TEST_F(NoInstanceTest, UnloadGivesUpOnAHungInstanceWithAFailureCode) {
  // The stand-in holds the mutex and a window that never handles the posted unload.
  const std::string exe = TestExecutablesDir() + "\\SpineHungInstance.exe";
  // The argument keeps the hung process alive for 100000 ms, longer than the unload needs.
  std::string commandLine = "\"" + exe + "\" 100000";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  // Waits until the hung process holds the mutex and has written a nonzero MainWnd.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return NamedMutexExists("Quillory is Running") && ReadNumber(EngineKey, "MainWnd").value_or(0) != 0;
      },
      Patience));

  ProgramUnderTest program("spine-hung");
  // The 120000 ms limit leaves room for the unload to give up by itself.
  RunResult unload = program.RunSecondInstance("-UNLOAD", 120000);
  EXPECT_TRUE(unload.finished);
  EXPECT_NE(unload.exitCode, 0u);
  // The unload gives up only after at least 55 s and exits with a nonzero code, leaving the mutex
  // still held.
  EXPECT_GE(unload.elapsedMs, 55000u);
  EXPECT_TRUE(NamedMutexExists("Quillory is Running"));

  // The hung process is ended here, because the unload left it running.
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
}  // namespace spine
