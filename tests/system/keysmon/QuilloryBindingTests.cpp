// Quillory.exe as the master of QLKeysMon: it binds its clips window on start, lets keys through,
// stops forwarding while paused and lets go when it ends.
#include <gtest/gtest.h>

#include "common/QLMessages.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Typist.h"

using namespace testsupport;

namespace {

// Reads the value into a buffer of 32768 chars and cuts it to the length the call returns, so an
// unset variable gives an empty string.
std::string Environment(const char *name) {
  std::string value(32768, '\0');
  value.resize(GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size())));
  return value;
}

// A ;-separated list without the entries that name the folder.
std::string WithoutFolder(const std::string &list, const std::string &folder) {
  std::string out;
  std::size_t start = 0;
  // The `<=` lets the entry after the last ';' be visited too: for "C:\A;;c:\dir;D" with folder
  // "C:\DIR", the empty entry and the case-insensitive match are dropped, giving "C:\A;D".
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = list.substr(start, end - start);
    if (!entry.empty() && lstrcmpiA(entry.c_str(), folder.c_str()) != 0)
      out += (out.empty() ? "" : ";") + entry;
    start = end + 1;
  }
  return out;
}

class QuilloryKeysTest : public CleanRegistryTest {
 protected:
  // Polls the shared monitor block for up to 20000 ms until the condition holds on a fresh read.
  bool WaitForBlock(const std::function<bool(const keysmon::MonitorBlock &)> &cond) {
    return WaitUntil([&] { return cond(block_.Read()); }, 20000);
  }
  MonitorBlockView block_;
};

TEST_F(QuilloryKeysTest, TheClipsWindowIsTheMasterUntilTheProgramEnds) {
  ASSERT_TRUE(block_.Valid());
  ProgramUnderTest program("keysmon");
  ASSERT_TRUE(program.Start());
  const DWORD pid = program.ProcessId();
  // The program becomes master only once its process id shows up in the block, so the fields below
  // are read only after that.
  ASSERT_TRUE(WaitForBlock([&](const keysmon::MonitorBlock &b) { return b.masterProcessId == pid; }));
  keysmon::MonitorBlock b = block_.Read();
  EXPECT_EQ(b.initialised, 1);
  EXPECT_NE(b.keyboardHook, 0u);
  EXPECT_NE(b.mouseHook, 0u);
  EXPECT_EQ(b.callbackMessage, WM_QL_KEYSTROKE);
  // The block keeps the master window as an integer; it goes back to a window handle through
  // uintptr_t.
  const HWND clips = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(b.masterWindow));
  DWORD owner = 0;
  GetWindowThreadProcessId(clips, &owner);
  EXPECT_EQ(owner, pid);
  // The master must be a separate window of the same process, not the main window.
  EXPECT_NE(clips, program.MainWindow());

  {
    // The clips window answers, and lets ordinary typing through.
    Typist typist;
    ASSERT_TRUE(typist.Started());
    ASSERT_TRUE(typist.Focus());
    ASSERT_TRUE(TypeKeys("QL"));
    ASSERT_TRUE(typist.WaitForChars("ql"));
    EXPECT_EQ(typist.Chars(), "ql");
  }

  // Pause stops monitoring but keeps the master; resume starts it again.
  PostMessageA(program.MainWindow(), WM_QL_ONOFFPAUSE, 0, 0);
  // Pausing clears both hooks while the master process id stays, so a resume needs no new binding.
  ASSERT_TRUE(WaitForBlock([](const keysmon::MonitorBlock &b) { return b.keyboardHook == 0; }));
  EXPECT_EQ(block_.Read().mouseHook, 0u);
  EXPECT_EQ(block_.Read().masterProcessId, pid);
  PostMessageA(program.MainWindow(), WM_QL_ONOFFPAUSE, 0, 0);
  ASSERT_TRUE(WaitForBlock([](const keysmon::MonitorBlock &b) { return b.keyboardHook != 0; }));

  // After a normal stop the block is reset: not initialised and no hooks.
  ASSERT_TRUE(program.Stop());
  b = block_.Read();
  EXPECT_EQ(b.initialised, 0);
  EXPECT_EQ(b.keyboardHook, 0u);
  EXPECT_EQ(b.mouseHook, 0u);
}

TEST_F(QuilloryKeysTest, AProgramStartedAfterOneWasKilledGetsTheKeyboard) {
  ASSERT_TRUE(block_.Valid());
  ProgramUnderTest first("keysmon-first");
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(WaitForBlock(
      [&](const keysmon::MonitorBlock &b) { return b.masterProcessId == first.ProcessId(); }));
  // A killed master gets no chance to let go, so the next program must take over from a block that
  // still names the dead process.
  first.Kill();

  ProgramUnderTest second("keysmon-second");
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(WaitForBlock(
      [&](const keysmon::MonitorBlock &b) { return b.masterProcessId == second.ProcessId(); }));
  EXPECT_NE(block_.Read().keyboardHook, 0u);
  ASSERT_TRUE(second.Stop());
  EXPECT_EQ(block_.Read().keyboardHook, 0u);
}

TEST_F(QuilloryKeysTest, WithoutTheLibraryTheProgramDoesNotStart) {
  ProgramUnderTest program("keysmon-missing");
  // The library beside the program is removed first, so only the search path could still supply
  // it.
  ASSERT_TRUE(DeleteFileA((program.Dir() + "\\QLKeysMon.dll").c_str()));
  // The library must not be found on the search path either (Wine puts WINEPATH into PATH).
  const std::string path = Environment("PATH"), winePath = Environment("WINEPATH");
  SetEnvironmentVariableA("PATH", WithoutFolder(path, DeliverablesDir()).c_str());
  SetEnvironmentVariableA("WINEPATH", nullptr);
  // The start is given 15000 ms and is expected to fail; PATH and WINEPATH are put back right away
  // so later tests see them unchanged.
  const bool started = program.Start("", 15000);
  SetEnvironmentVariableA("PATH", path.c_str());
  if (!winePath.empty()) SetEnvironmentVariableA("WINEPATH", winePath.c_str());
  EXPECT_FALSE(started);
  EXPECT_TRUE(WaitUntil([&] { return !program.IsRunning(); }, 15000));
  EXPECT_NE(program.ExitCode(), 0u);
  // A program that failed to start must leave its running mutex behind neither.
  EXPECT_FALSE(NamedMutexExists("Quillory is Running"));
}

}  // namespace
