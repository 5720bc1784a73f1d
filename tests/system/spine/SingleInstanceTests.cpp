// One running instance: second starts hand their command over and end; "-UNLOAD" returns only
// once the instance is gone; logging off saves and ends like an exit but keeps auto-start.
#include <gtest/gtest.h>

#include "tests/support/TestPaths.h"
#include "tests/system/spine/SpineFixture.h"

namespace spine {
namespace {

using SingleInstanceTest = RunningProgramTest;

TEST_F(SingleInstanceTest, RunningInstanceIsRegisteredWithMutexWindowAndAutoStart) {
  EXPECT_TRUE(NamedMutexExists("Quillory is Running"));
  EXPECT_EQ(ReadNumber(EngineKey, "IsRunning"), 1u);
  EXPECT_EQ(ReadNumber(EngineKey, "MainWnd"),
            static_cast<uint32_t>(reinterpret_cast<INT_PTR>(program->MainWindow())));
  auto run = ReadRawValue(HKEY_LOCAL_MACHINE, RunKey, "Quillory");
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(std::string(run->bytes.c_str()), program->ExePath());
  EXPECT_TRUE(FindProcessWindow(program->ProcessId(), "TWhereIsYourSmile") != nullptr);
}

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
  EXPECT_EQ(viewer.Received(WM_QL_PAUSED), 3);
}

TEST_F(SingleInstanceTest, UnloadReturnsAfterTheInstanceIsGoneAndClearsTheRunningValues) {
  const DWORD start = GetTickCount();
  RunResult unload = program->RunSecondInstance("-UNLOAD", 60000);
  ASSERT_TRUE(unload.finished);
  EXPECT_EQ(unload.exitCode, 0u);
  // The instance was gone before the command returned, which waited 5 s more after that.
  EXPECT_FALSE(program->IsRunning());
  EXPECT_FALSE(NamedMutexExists("Quillory is Running"));
  EXPECT_GE(GetTickCount() - start, 5000u);
  EXPECT_EQ(program->ExitCode(), 0u);
  EXPECT_EQ(ReadNumber(EngineKey, "IsRunning"), 0u);
  EXPECT_EQ(ReadNumber(EngineKey, "MainWnd"), 0u);
  EXPECT_FALSE(ReadRawValue(HKEY_LOCAL_MACHINE, RunKey, "Quillory").has_value());
}

TEST_F(SingleInstanceTest, LogoffDestroysTheWindowsButKeepsAutoStart) {
  SpineViewer viewer;
  const HWND main = program->MainWindow();
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                                  Patience, &answer));
  EXPECT_EQ(answer, TRUE);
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

class NoInstanceTest : public CleanRegistryTest {};

TEST_F(NoInstanceTest, UnloadWithoutARunningInstanceEndsImmediately) {
  ProgramUnderTest program("spine-unload");
  RunResult unload = program.RunSecondInstance("-unload", 30000);
  EXPECT_TRUE(unload.finished);
  EXPECT_EQ(unload.exitCode, 0u);
  EXPECT_LT(unload.elapsedMs, 4000u);
  EXPECT_FALSE(NamedMutexExists("Quillory is Running"));
}

TEST_F(NoInstanceTest, PauseSwitchWithoutARunningInstanceStartsNormally) {
  ProgramUnderTest program("spine-pause");
  ASSERT_TRUE(program.Start("-pause"));
  HWND clips = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (clips = ClipsWindowOf(program.ProcessId())) != nullptr; },
                        Patience));
  EXPECT_EQ(AskOwner(clips, WM_QL_ISPAUSED), 0);
  EXPECT_TRUE(program.Stop());
}

TEST_F(NoInstanceTest, UnloadGivesUpOnAHungInstanceWithAFailureCode) {
  // The stand-in holds the mutex and a window that never handles the posted unload.
  const std::string exe = TestExecutablesDir() + "\\SpineHungInstance.exe";
  std::string commandLine = "\"" + exe + "\" 100000";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  EXPECT_TRUE(WaitUntil(
      [&] {
        return NamedMutexExists("Quillory is Running") && ReadNumber(EngineKey, "MainWnd").value_or(0) != 0;
      },
      Patience));

  ProgramUnderTest program("spine-hung");
  RunResult unload = program.RunSecondInstance("-UNLOAD", 120000);
  EXPECT_TRUE(unload.finished);
  EXPECT_NE(unload.exitCode, 0u);
  EXPECT_GE(unload.elapsedMs, 55000u);
  EXPECT_TRUE(NamedMutexExists("Quillory is Running"));

  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace
}  // namespace spine
