// Real drags with the real Quillory behind the board: a clip dragged out of the list with the mouse
// (SendInput) into a window of another process, and files dragged from another process onto the
// list.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <atomic>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/QLCoreDefs.h"
#include "common/QLInstance.h"
#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "common/registry.h"
#include "folder/QF_Board.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestOwner.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Typist.h"
#include "tests/unit/folder/BoardFixture.h"

namespace foldertest {
namespace {

using testsupport::WaitUntil;

constexpr RECT TargetRect{800, 100, 1200, 400};
constexpr RECT SourceRect{800, 500, 1100, 700};

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

POINT Center(const RECT &r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

std::string RectArgs(const RECT &r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + " " +
         std::to_string(r.bottom - r.top);
}

// Moves the pointer in small steps, as a hand does.
void Glide(POINT from, POINT to, int steps) {
  for (int i = 1; i <= steps; ++i) {
    testsupport::MoveMouseTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Sleep(25);
  }
}

struct TFormatLine {
  UINT format = 0;
  std::string name;
  DWORD tymed = 0;
  unsigned long hr = 0;
  size_t size = 0;
};

std::vector<TFormatLine> FormatLines(const std::string &dir) {
  std::vector<TFormatLine> lines;
  std::istringstream in(ReadAll(dir + "\\formats.txt"));
  for (std::string line; std::getline(in, line);) {
    TFormatLine l;
    std::istringstream fields(line);
    std::string hr;
    fields >> l.format;
    fields.ignore(1);
    std::getline(fields, l.name, '\t');
    fields >> l.tymed >> hr >> l.size;
    l.hr = std::stoul(hr, nullptr, 16);
    lines.push_back(l);
  }
  return lines;
}

std::vector<std::string> FilesIn(const std::string &dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

class BoardDragProgramTest : public BoardTest {
 protected:
  // The top row's centre on the screen, with the host window out of the peers' way.
  POINT TopRow() {
    MoveWindow(host_->Window(), 20, 20, 740, 560, TRUE);
    ShowWindow(host_->Window(), SW_SHOW);
    SetForegroundWindow(host_->Window());
    Pump();
    RECT r{};
    ListView_GetItemRect(Form()->TheList(), 0, &r, LVIR_LABEL);
    POINT p{r.left + 20, (r.top + r.bottom) / 2};
    ClientToScreen(Form()->TheList(), &p);
    return p;
  }

  // Presses on the row, moves past 3 pixels and on into the target; with escape, Escape before the
  // release. The cursor over the target is read from this process's input thread, as the host's.
  struct TDragRun {
    HCURSOR cursorOverTarget = nullptr;
    bool entered = false;
  };
  // Under a loaded machine a hand's gesture now and then does not become a drag (a move taken
  // before the press, a release the loop did not see): one that never reached the target is made
  // again, at most three times.
  TDragRun DragRowInto(POINT row, const std::string &targetDir, bool ctrl, bool escape, const std::string &shot) {
    TDragRun run;
    for (int attempt = 0; attempt < 3 && !run.entered; ++attempt) {
      Select(0);
      run = DragRowOnce(row, targetDir, ctrl, escape, shot);
    }
    return run;
  }

  TDragRun DragRowOnce(POINT row, const std::string &targetDir, bool ctrl, bool escape, const std::string &shot) {
    TDragRun run;
    SetForegroundWindow(host_->Window());
    WaitUntil([&] { return GetForegroundWindow() == host_->Window(); }, 5000);
    TQuillBoard *board = Form();
    std::atomic<bool> done{false};
    std::thread input([&] {
      testsupport::MoveMouseTo(row);
      Sleep(60);
      testsupport::MouseButtonDown(testsupport::MouseButton::Left);
      // The list has the press (the board waits for a move). Ctrl comes after it: a click with
      // Ctrl would take the row's selection away.
      WaitUntil([&] { return board->DragPending(); }, 5000);
      if (ctrl) {
        testsupport::KeyDown(VK_CONTROL);
        Sleep(100);
      }
      Glide(row, {row.x + 12, row.y + 4}, 3);
      const POINT target = Center(TargetRect);
      Glide({row.x + 12, row.y + 4}, target, 12);
      run.entered = WaitUntil([&] { return Exists(targetDir + "\\enter.txt"); }, 5000);
      if (run.entered) {
        Glide(target, {target.x + 10, target.y + 10}, 4);
        WaitUntil([] { return false; }, 150);
        CURSORINFO info{};
        info.cbSize = sizeof info;
        if (GetCursorInfo(&info)) run.cursorOverTarget = info.hCursor;
        if (!shot.empty()) testsupport::RequestScreenshot(shot, 100);
      }
      if (escape || !run.entered) testsupport::TapKey(VK_ESCAPE);
      Sleep(60);
      testsupport::MouseButtonUp(testsupport::MouseButton::Left);
      if (ctrl) testsupport::KeyUp(VK_CONTROL);
      done = true;
    });
    WaitUntil([&] { return done.load(); }, 60000);
    input.join();
    Pump();
    return run;
  }

  // Another program drags `file` onto the list: true once its DoDragDrop has returned. A gesture
  // that never became a drag is made again with a fresh program, at most three times.
  bool DropFromPeer(const std::string &file, const std::string &out, const std::function<bool()> &nothingHappened) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      DeleteFileA((out + "\\pressed.txt").c_str());
      const std::string list = out + "\\files.txt";
      std::ofstream(list) << file << "\n";
      testsupport::TestHelperProcess source;
      if (!source.Start("DragDropPeer.exe", "source \"" + list + "\" \"" + out + "\" " + RectArgs(SourceRect),
                        "QLDragDropPeer"))
        return false;
      std::atomic<bool> done{false};
      HWND listWindow = Form()->TheList();
      std::thread input([&] {
        const POINT from = Center(SourceRect);
        testsupport::MoveMouseTo(from);
        Sleep(60);
        testsupport::MouseButtonDown(testsupport::MouseButton::Left);
        // Moved only once the other program's drag runs: a release it did not see would leave it waiting.
        WaitUntil([&] { return Exists(out + "\\pressed.txt"); }, 5000);
        RECT r{};
        GetWindowRect(listWindow, &r);
        Glide(from, Center(r), 15);
        WaitUntil([] { return false; }, 150);
        testsupport::MouseButtonUp(testsupport::MouseButton::Left);
        done = true;
      });
      WaitUntil([&] { return done.load(); }, 60000);
      input.join();
      if (WaitUntil([&] { return Exists(out + "\\dragged.txt"); }, 8000)) {
        source.Stop();
        return true;
      }
      source.Kill();
      if (!nothingHappened()) return false;
    }
    return false;
  }
};

TEST_F(BoardDragProgramTest, ClipDraggedIntoAnotherProgram) {
  testsupport::ProgramUnderTest program("drag");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, 10000));
  const LRESULT base = SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0);
  ASSERT_TRUE(testsupport::SetClipboardText("dragged out\r\nof the board"));
  ASSERT_TRUE(WaitUntil([&] { return SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0) == base + 1; }, 10000));
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  Select(0);
  ASSERT_TRUE(b->ClipIsUsable());
  const POINT row = TopRow();
  TClipInfoRecord info{};
  ASSERT_TRUE(GetClipInfo(0, &info));
  std::vector<UINT> formats;
  std::vector<std::vector<uint8_t>> bricks;
  for (DWORD i = 0; i < info.BrickCount; ++i) {
    formats.push_back(GetBrickFormat(0, i));
    bricks.emplace_back(GetBrickSize(0, i));
    ASSERT_TRUE(GetBrickData(0, i, static_cast<DWORD>(bricks.back().size()), bricks.back().data()));
  }
  ASSERT_FALSE(formats.empty());

  const struct {
    const char *name;
    bool ctrl, escape, moveOnly;
  } cases[] = {
      {"formats", false, false, false},
      {"as file with Ctrl", true, false, false},
      {"Escape", false, true, false},
      {"move-only target", false, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = testsupport::MakeTempDir("drag-target");
    testsupport::TestHelperProcess target;
    ASSERT_TRUE(target.Start("DragDropPeer.exe",
                             "target \"" + dir + "\" " + (c.moveOnly ? "--move-only " : "") + RectArgs(TargetRect),
                             "QLDragDropPeer"));
    const TDragRun run = DragRowInto(row, dir, c.ctrl, c.escape, c.ctrl ? "folder-drag-over-target" : "");
    EXPECT_TRUE(run.entered) << "the drag reached the other program";
    if (c.escape || c.moveOnly) {
      EXPECT_FALSE(WaitUntil([&] { return Exists(dir + "\\drop.txt"); }, 1000)) << "nothing dropped";
    } else {
      ASSERT_TRUE(WaitUntil([&] { return Exists(dir + "\\drop.txt"); }, 10000));
      const std::vector<TFormatLine> got = FormatLines(dir);
      ASSERT_EQ(formats.size() + (c.ctrl ? 2 : 0), got.size());
      for (size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(formats[i]);
        EXPECT_EQ(formats[i], got[i].format);
        EXPECT_EQ(0ul, got[i].hr);
        const std::string bytes = ReadAll(dir + "\\" + std::to_string(i) + ".bin");
        ASSERT_GE(bytes.size(), bricks[i].size());
        EXPECT_EQ(std::string(bricks[i].begin(), bricks[i].end()), bytes.substr(0, bricks[i].size()));
      }
      if (c.ctrl) {
        EXPECT_EQ("FileContents", got[formats.size()].name);
        EXPECT_EQ("FileGroupDescriptor", got[formats.size() + 1].name);
        const std::vector<std::string> files = FilesIn(dir + "\\files");
        ASSERT_EQ(1u, files.size());
        EXPECT_EQ(0u, files[0].rfind("Clip-", 0)) << files[0];
        EXPECT_EQ(".qlsi", files[0].substr(files[0].size() - 5));
        const std::string own = dir + "\\own.qlsi";
        ASSERT_TRUE(SaveClip(0, own.c_str()));
        EXPECT_EQ(ReadAll(own), ReadAll(dir + "\\files\\" + files[0]));
        EXPECT_EQ(b->DragSource()->Cursor(TDropClipSrc::CursorAsFile), run.cursorOverTarget);
      } else {
        for (auto kind : {TDropClipSrc::CursorPlainText, TDropClipSrc::CursorAsFile, TDropClipSrc::CursorPlainTextAsFile})
          EXPECT_NE(b->DragSource()->Cursor(kind), run.cursorOverTarget) << "the system's cursor";
      }
    }
    target.Stop();
    testsupport::RemoveTree(dir);
  }
  EXPECT_EQ(base + 1, SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0)) << "a drag changes nothing in the stack";
}

// Files dragged by another program onto the list; the load runs after the drop has returned.
TEST_F(BoardDragProgramTest, FilesDroppedOnTheBoard) {
  testsupport::ProgramUnderTest program("drop");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, 10000));
  auto count = [] { return SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0); };
  const LRESULT base = count();
  const std::string dir = testsupport::MakeTempDir("drop-files");
  // A good clip file, saved by Quillory itself; then another copy on top.
  ASSERT_TRUE(testsupport::SetClipboardText("the dropped clip"));
  ASSERT_TRUE(WaitUntil([&] { return count() == base + 1; }, 10000));
  const std::string good = dir + "\\good clip.qlsi";
  ASSERT_TRUE(SaveClip(0, good.c_str()));
  // Gone from the stack, so that loading it adds a clip.
  ASSERT_TRUE(PostMsgToOwner(WM_QL_DELETECLIP, 0, 0));
  ASSERT_TRUE(WaitUntil([&] { return count() == base; }, 10000));
  ASSERT_TRUE(testsupport::SetClipboardText("on top before the drop"));
  ASSERT_TRUE(WaitUntil([&] { return count() == base + 1; }, 10000));
  const std::string hostile = dir + "\\hostile.qlsi";
  {
    std::ofstream out(hostile, std::ios::binary);
    out << std::string("TheClip!\xff\xff\xff\x7f\x10\0\0\0", 16) << std::string(40, '\xee');
  }
  const std::string tooLong = dir + "\\" + std::string(270, 'n') + ".qlsi";
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  TopRow();
  const LRESULT before = count();

  const struct {
    const char *name;
    std::string file;
    bool loads;
    bool boardMessage;  // the board tells, not the owner
  } cases[] = {
      {"good", good, true, false},
      {"hostile", hostile, false, false},
      {"too long", tooLong, false, true},
  };
  LRESULT expected = before;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = testsupport::MakeTempDir("drop-source");
    // The owner's box stays up until the test answers it.
    testsupport::MessageBoxWatcher watcher(c.boardMessage ? GetCurrentProcessId() : program.ProcessId(),
                                           c.boardMessage ? IDOK : 0);
    ASSERT_TRUE(DropFromPeer(c.file, out, [&] { return watcher.Count() == 0 && count() == expected; }))
        << "count " << count() << " of " << expected;
    EXPECT_EQ("0x00040100 1", ReadAll(out + "\\dragged.txt")) << "dropped with a copy";
    if (c.loads) {
      ++expected;
      ASSERT_TRUE(WaitUntil([&] { return count() == expected; }, 10000));
      EXPECT_EQ("the dropped clip", CellText(0, 0));
      EXPECT_EQ("the dropped clip", testsupport::GetClipboardText().value_or(""));
    } else {
      ASSERT_TRUE(watcher.WaitForCount(1));
      EXPECT_EQ(std::string("Can load clip from file:\n\r") + c.file, watcher.Texts()[0]);
      // The dragging program was let go while the box was still up.
      if (!c.boardMessage) {
        EXPECT_NE(nullptr, watcher.OpenBox());
        watcher.SetAnswer(IDOK);
      }
      Pump();
      EXPECT_EQ(expected, count());
    }
    testsupport::RemoveTree(out);
  }
  testsupport::RemoveTree(dir);
}

TEST_F(BoardDragProgramTest, FileDroppedWhileInactiveStartsQuilloryWithIt) {
  testsupport::ProgramUnderTest program("drop-start");
  const std::string dir = testsupport::MakeTempDir("drop-start");
  const std::string file = dir + "\\started.qlsi";
  {
    // A clip file of one CF_TEXT record, as Quillory writes it.
    const std::string text("started with the clip", 22);
    std::string bytes = "TheClip!";
    auto put = [&](uint32_t v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
    put(1);
    put(16);
    put(static_cast<uint32_t>(16 + 16 + text.size()));
    put(CF_TEXT);
    put(0);
    put(static_cast<uint32_t>(text.size()));
    bytes += text;
    std::ofstream(file, std::ios::binary) << bytes;
  }
  RegWriteString(QLRootHKey, QLEngineKey, "MainBinDir", true, program.Dir().c_str());
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_FALSE(b->Active());
  TopRow();
  const std::string out = testsupport::MakeTempDir("drop-start-source");
  ASSERT_TRUE(DropFromPeer(file, out, [&] { return !b->Active() && !testsupport::NamedMutexExists(QLRunningMutexName); }));
  ASSERT_TRUE(WaitUntil([&] { return b->Active(); }, 20000)) << "Quillory started";
  ASSERT_TRUE(WaitUntil([&] { return ListView_GetItemCount(b->TheList()) > 0 && CellText(0, 0) == "started with the clip"; },
                        10000));
  EXPECT_TRUE(PostToRunningInstance(WM_QL_UNLOADAPP));
  ASSERT_TRUE(WaitUntil([] { return !testsupport::NamedMutexExists(QLRunningMutexName); }, 20000));
  testsupport::RemoveTree(out);
  testsupport::RemoveTree(dir);
}

}  // namespace
}  // namespace foldertest
