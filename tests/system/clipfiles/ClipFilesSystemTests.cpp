// The real Quillory.exe keeps its stack across restarts and loads single clip files, driven from
// this process as the user, the shell and the folder views would.
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "engine/ClipFile.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

namespace {

constexpr DWORD Patience = 20000;

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteAll(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A clip file holding one text, as the program writes it.
void WriteTextClip(const std::string &path, const std::string &text) {
  TMultyClip clip;
  ASSERT_TRUE(AddBrick(clip, CF_TEXT, nullptr, nullptr, text.c_str(), uint32_t(text.size() + 1)));
  ASSERT_TRUE(SaveClipFile(clip, path.c_str()));
}

std::string TextOfClipFile(const std::string &path) {
  TMultyClip clip;
  if (!ReadClipFile(clip, path.c_str())) return "<unreadable>";
  return clip.Text;
}

LRESULT AskOwner(HWND clips, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(clips, msg, wParam, lParam, SMTO_NORMAL, 10000, &result)) return -2;
  return LRESULT(result);
}

// The message box a process shows (class "#32770"), its caption and its text.
struct ShownBox {
  HWND hwnd = nullptr;
  std::string caption;
  std::string text;
};
BOOL CALLBACK CollectStatic(HWND child, LPARAM lParam) {
  char cls[32] = {}, text[2048] = {};
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0)
    reinterpret_cast<std::string *>(lParam)->append(text);
  return TRUE;
}
ShownBox FindMessageBox(DWORD processId) {
  ShownBox box;
  box.hwnd = FindProcessWindow(processId, "#32770");
  if (!box.hwnd) return box;
  char caption[256] = {};
  GetWindowTextA(box.hwnd, caption, sizeof caption);
  box.caption = caption;
  EnumChildWindows(box.hwnd, CollectStatic, reinterpret_cast<LPARAM>(&box.text));
  return box;
}
void Dismiss(const ShownBox &box) { PostMessageA(box.hwnd, WM_COMMAND, IDOK, 0); }

class ClipFilesProgramTest : public CleanRegistryTest {
 protected:
  void SetUp() override {
    CleanRegistryTest::SetUp();
    ASSERT_TRUE(EmptyTheClipboard());
    program_ = std::make_unique<ProgramUnderTest>("clipfiles");
    work_ = MakeTempDir("clipfiles-sys");
    ASSERT_FALSE(work_.empty());
  }
  void TearDown() override {
    if (program_ && program_->IsRunning()) {
      EXPECT_TRUE(program_->Stop());
    }
    program_.reset();
    RemoveTree(work_);
    CleanRegistryTest::TearDown();
  }

  std::string StackDir() const { return program_->Dir() + "\\ClipsStack"; }
  std::string StackFile(uint32_t n) const { return StackFileName(StackDir(), n); }

  void Start(const std::string &args = "") {
    ASSERT_TRUE(program_->Start(args));
    ASSERT_TRUE(WaitUntil([&] { return (clips_ = FindProcessWindow(program_->ProcessId(), "TClipperWnd")) != nullptr; },
                          Patience));
  }
  uint32_t Count() { return uint32_t(AskOwner(clips_, WM_QL_GETCLIPSCOUNT)); }
  // Copies a text and waits until the engine has captured it as a new clip.
  void Copy(const std::string &text) {
    const uint32_t before = Count();
    ASSERT_TRUE(SetClipboardText(text));
    ASSERT_TRUE(WaitUntil([&] { return Count() == before + 1; }, Patience)) << text;
  }
  // The box is found once its texts are in place.
  ShownBox WaitForMessageBox() {
    ShownBox box;
    EXPECT_TRUE(WaitUntil([&] { return !(box = FindMessageBox(program_->ProcessId())).text.empty(); }, Patience));
    return box;
  }
  void MakeStackFiles(const std::vector<std::string> &texts) {
    CreateDirectoryA(StackDir().c_str(), nullptr);
    for (uint32_t n = 0; n < texts.size(); ++n) WriteTextClip(StackFile(n), texts[n]);
  }

  std::unique_ptr<ProgramUnderTest> program_;
  HWND clips_ = nullptr;
  std::string work_;
};

TEST_F(ClipFilesProgramTest, CopyExitStartGivesTheSameStackBackAndTheFilesGo) {
  Start();
  Copy("alpha");
  Copy("beta");
  Copy("gamma");
  ASSERT_TRUE(program_->Stop());
  EXPECT_EQ(TextOfClipFile(StackFile(0)), "gamma");
  EXPECT_EQ(TextOfClipFile(StackFile(1)), "beta");
  EXPECT_EQ(TextOfClipFile(StackFile(2)), "alpha");
  EXPECT_FALSE(Exists(StackFile(3)));

  // Something else was copied while the program was away: it lands on top of the loaded stack.
  ASSERT_TRUE(SetClipboardText("delta"));
  Start();
  EXPECT_TRUE(WaitUntil([&] { return !Exists(StackFile(0)) && !Exists(StackFile(1)) && !Exists(StackFile(2)); },
                        Patience));
  EXPECT_TRUE(WaitUntil([&] { return Count() == 4; }, Patience)) << Count();
  ASSERT_TRUE(program_->Stop());
  EXPECT_EQ(TextOfClipFile(StackFile(0)), "delta");
  EXPECT_EQ(TextOfClipFile(StackFile(1)), "gamma");
  EXPECT_EQ(TextOfClipFile(StackFile(2)), "beta");
  EXPECT_EQ(TextOfClipFile(StackFile(3)), "alpha");
}

TEST_F(ClipFilesProgramTest, WindowsShuttingDownSavesTheStack) {
  Start();
  Copy("before shutdown 1");
  Copy("before shutdown 2");
  const HWND main = program_->MainWindow();
  ASSERT_NE(main, nullptr);
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer));
  EXPECT_NE(answer, 0u);
  // The session ends as soon as the answer comes: everything must be saved by then.
  SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 10000, &answer);
  EXPECT_EQ(TextOfClipFile(StackFile(0)), "before shutdown 2");
  EXPECT_EQ(TextOfClipFile(StackFile(1)), "before shutdown 1");
  EXPECT_TRUE(WaitUntil([&] { return !program_->IsRunning(); }, Patience));
}

TEST_F(ClipFilesProgramTest, WithoutSaveClipsStackFilesAreNeitherLoadedNorKeptNorWritten) {
  SetPropBool(nullptr, "SaveClipsStack", false);
  MakeStackFiles({"left over 0", "left over 1"});
  Start();
  EXPECT_TRUE(WaitUntil([&] { return !Exists(StackFile(0)) && !Exists(StackFile(1)); }, Patience));
  Copy("not kept");
  EXPECT_EQ(Count(), 1u);
  ASSERT_TRUE(program_->Stop());
  EXPECT_FALSE(Exists(StackFile(0)));
}

TEST_F(ClipFilesProgramTest, AMissingFileStopsTheStartLoadAfterFileZero) {
  MakeStackFiles({"zero", "one", "two"});
  DeleteFileA(StackFile(1).c_str());
  Start();
  // The empty clipboard is refilled with the top clip: the only one loaded.
  EXPECT_TRUE(WaitUntil([] { return GetClipboardText().value_or("") == "zero"; }, Patience));
  EXPECT_EQ(Count(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return !Exists(StackFile(2)); }, Patience));  // deleted all the same
}

TEST_F(ClipFilesProgramTest, CommandLineClipFileIsLoadedAfterTheStack) {
  MakeStackFiles({"from the stack"});
  const std::string file = work_ + "\\my clip.qlsi";
  WriteTextClip(file, "from the file");
  // The path with a blank, unquoted: "-LOADCLIP" joins the arguments that follow.
  Start("-LOADCLIP " + file);
  EXPECT_TRUE(WaitUntil([] { return GetClipboardText().value_or("") == "from the file"; }, Patience));
  EXPECT_EQ(Count(), 2u);
  ASSERT_TRUE(program_->Stop());
  EXPECT_EQ(TextOfClipFile(StackFile(0)), "from the file");
  EXPECT_EQ(TextOfClipFile(StackFile(1)), "from the stack");
}

TEST_F(ClipFilesProgramTest, ABrokenCommandLineClipFileIsReportedAndChangesNothing) {
  MakeStackFiles({"kept"});
  const std::string file = work_ + "\\broken.qlsi";
  WriteAll(file, "TheClip!\x01\x00\x00\x00\x10\x00\x00");  // ends inside its header
  Start("-LOADCLIP " + file);
  const ShownBox box = WaitForMessageBox();
  EXPECT_EQ(box.caption, QLMessageCaption);
  EXPECT_EQ(box.text, "Can load clip from file:\n\r" + file);
  Dismiss(box);
  EXPECT_TRUE(WaitUntil([] { return GetClipboardText().value_or("") == "kept"; }, Patience));
  EXPECT_EQ(Count(), 1u);
}

TEST_F(ClipFilesProgramTest, ClipFileHandedToTheRunningInstanceGoesOnTopAndOnTheClipboard) {
  Start();
  Copy("copied first");
  const std::string file = work_ + "\\handed.qlsi";
  WriteTextClip(file, "handed over");
  const RunResult second = program_->RunSecondInstance("-LOADCLIP " + file);
  EXPECT_TRUE(second.finished);
  EXPECT_TRUE(WaitUntil([] { return GetClipboardText().value_or("") == "handed over"; }, Patience));
  EXPECT_EQ(Count(), 2u);
}

TEST_F(ClipFilesProgramTest, AFailedLoadWithAFullStackKeepsTheOldestClip) {
  SetPropInt(nullptr, "SaveClipsMaxCount", 128);
  std::vector<std::string> texts;
  for (int n = 0; n < 256; ++n) texts.push_back("clip " + std::to_string(n));
  MakeStackFiles(texts);
  Start();
  ASSERT_TRUE(WaitUntil([&] { return Count() == 256; }, Patience));
  const std::string file = work_ + "\\refused.qlsi";
  // A GDI handle format: refused as a whole.
  std::string bytes = "TheClip!";
  const uint32_t head[] = {1, 16, 16 + 16 + 4, CF_BITMAP, 0, 4};
  bytes.append(reinterpret_cast<const char *>(head), sizeof head);
  bytes += "1234";
  WriteAll(file, bytes);
  program_->RunSecondInstance("-LOADCLIP " + file);
  const ShownBox box = WaitForMessageBox();
  EXPECT_EQ(box.text, "Can load clip from file:\n\r" + file);
  Dismiss(box);
  // Pushing before reading would have discarded the oldest clip and then dropped the failed one.
  EXPECT_EQ(Count(), 256u);
  ASSERT_TRUE(program_->Stop());
  EXPECT_EQ(TextOfClipFile(StackFile(0)), "clip 0");
  EXPECT_EQ(TextOfClipFile(StackFile(127)), "clip 127");
}

// The folder views' requests, through Riverurov as a viewer would make them.
class ViewerRequestsTest : public ClipFilesProgramTest {
 protected:
  void SetUp() override {
    ClipFilesProgramTest::SetUp();
    Start();
    ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, Patience));
    viewerWindow_ = CreateWindowExA(0, "STATIC", "viewer", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    viewer_ = AddViewer(viewerWindow_);
  }
  void TearDown() override {
    ReleaseViewer(viewer_);
    DestroyWindow(viewerWindow_);
    ClipFilesProgramTest::TearDown();
  }
  HWND viewerWindow_ = nullptr;
  DWORD viewer_ = 0;
};

TEST_F(ViewerRequestsTest, SaveClipWritesTheFileAndLoadClipBringsItBack) {
  Copy("saved through the bridge");
  Copy("newer");
  const std::string file = work_ + "\\saved.qlsi";
  EXPECT_TRUE(SaveClip(1, file.c_str()));
  EXPECT_EQ(TextOfClipFile(file), "saved through the bridge");
  // One past the last clip: nothing written.
  const std::string none = work_ + "\\none.qlsi";
  EXPECT_FALSE(SaveClip(Count(), none.c_str()));
  EXPECT_FALSE(Exists(none));

  Copy("newest");
  EXPECT_TRUE(LoadClip(file.c_str(), FALSE));
  EXPECT_TRUE(WaitUntil([] { return GetClipboardText().value_or("") == "saved through the bridge"; }, Patience));
  // The loaded clip replaced its older duplicate.
  EXPECT_EQ(Count(), 3u);

  const std::string missing = work_ + "\\missing.qlsi";
  EXPECT_FALSE(LoadClip(missing.c_str(), FALSE));
  EXPECT_EQ(Count(), 3u);
}

struct BoxSearch {
  DWORD pid;
  int count;
};

BOOL CALLBACK CountBox(HWND w, LPARAM l) {
  auto *s = reinterpret_cast<BoxSearch *>(l);
  char cls[16] = {};
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  GetClassNameA(w, cls, sizeof cls);
  if (pid == s->pid && IsWindowVisible(w) && lstrcmpA(cls, "#32770") == 0) ++s->count;
  return TRUE;
}

int BoxesOf(DWORD processId) {
  BoxSearch search{processId, 0};
  EnumWindows(CountBox, reinterpret_cast<LPARAM>(&search));
  return search.count;
}

TEST_F(ViewerRequestsTest, FailedLoadsShowOneBoxAtATime) {
  const std::string missing = work_ + "\\missing.qlsi";
  const BOOL loaded = LoadClip(missing.c_str(), TRUE);
  const DWORD error = GetLastError();
  EXPECT_FALSE(loaded);
  // Answered before the box, not left to run out the bridge's bound while it shows.
  EXPECT_EQ(0u, error);
  const ShownBox box = WaitForMessageBox();
  EXPECT_EQ(box.text, "Can load clip from file:\n\r" + missing);
  // Requests go on arriving inside the box's loop: answered, with no box more.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(LoadClip(missing.c_str(), TRUE));
  Sleep(300);
  EXPECT_EQ(BoxesOf(program_->ProcessId()), 1);
  Dismiss(box);
  ASSERT_TRUE(WaitUntil([&] { return BoxesOf(program_->ProcessId()) == 0; }, Patience));
  // Once it is closed, the next failure is shown again.
  EXPECT_FALSE(LoadClip(missing.c_str(), TRUE));
  Dismiss(WaitForMessageBox());
  ASSERT_TRUE(WaitUntil([&] { return BoxesOf(program_->ProcessId()) == 0; }, Patience));
}

}  // namespace
