/*
 * A fake clips-stack owner for tests: a window that answers Riverurov owner requests from a vector
 * of TestClip, and a handle for running such an owner, or a viewer, in a helper process. OnMessage
 * counts each request, reads or changes the clips, writes answers into the buffers behind
 * GetClipInfoBufPtr, GetClipPreviewBufPtr and GetBrickDataBufPtr, and tells viewers of stack
 * changes. Brick reads take two steps: a seek stores the clip and brick, and later data requests
 * copy from that position. WM_APP commands set delays, hangs and counters, and helper processes
 * are driven through Ask, Post and WM_COPYDATA.
 */
#include "tests/support/TestOwner.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/TestPaths.h"

namespace testsupport {

// Worked example: clip 1, brick 0, offset 256 gives 33536 + 7 + 0 + 17 + 0 = 33560, which
// truncates to byte 24.
uint8_t TestPatternByte(uint32_t clip, uint32_t brick, uint32_t offset) {
  // The high part of the offset matters too, so a chunk read from the wrong place shows.
  return static_cast<uint8_t>(offset * 131u + (offset >> 8) * 7u + (offset >> 20) * 3u +
                              clip * 17u + brick * 29u);
}

namespace {

// size bytes of TestPatternByte(clip, brick, i), so a reader can rebuild and compare every byte.
TestBrick PatternBrick(UINT format, uint32_t clip, uint32_t brick, uint32_t size) {
  TestBrick b;
  b.format = format;
  b.data.resize(size);
  for (uint32_t i = 0; i < size; ++i) b.data[i] = TestPatternByte(clip, brick, i);
  return b;
}

TestBrick TextBrick(const std::string &text) {
  TestBrick b;
  b.format = CF_TEXT;
  b.data.assign(text.begin(), text.end());
  // Unlike a brick made by WM_QL_LOADCLIP, a text brick carries its terminator, so "Test clip 3"
  // gives 12 bytes.
  b.data.push_back(0);
  return b;
}

void Put32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
void Put64(uint8_t *p, int64_t v) { std::memcpy(p, &v, 8); }

}  // namespace

std::vector<TestClip> MakeTestClips(uint32_t count, uint32_t bigBrickBytes) {
  std::vector<TestClip> clips;
  for (uint32_t i = 0; i < count; ++i) {
    TestClip clip;
    // Clip 1 is the big picture: its single CF_DIB brick is bigBrickBytes long, and it has no
    // text.
    if (i == 1) {
      clip.kinds = 2;
      clip.spacesOnly = true;
      clip.pictureWidth = 40;
      clip.pictureHeight = 30;
      clip.bricks.push_back(PatternBrick(CF_DIB, i, 0, bigBrickBytes));
    } else if (i == 2) {
      clip.kinds = 2;
      clip.spacesOnly = true;
      clip.pictureWidth = 1000;
      clip.pictureHeight = 1000;
      // Clip 2 keeps a small 100-byte brick but claims a 1000 x 1000 picture whose pixels are
      // never written.
      clip.previewTooLarge = true;
      clip.bricks.push_back(PatternBrick(CF_DIB, i, 0, 100));
    } else {
      clip.text = "Test clip " + std::to_string(i);
      clip.bricks.push_back(TextBrick(clip.text));
      // Every other clip gets a text brick and a pattern brick of 1000 + i bytes; clip 3, for
      // example, has 12 + 1003 bytes.
      clip.bricks.push_back(PatternBrick(0xC123, i, 1, 1000 + i));
    }
    clips.push_back(std::move(clip));
  }
  return clips;
}

void FillClipInfoRecord(const TestClip &clip, uint8_t *record) {
  // Total brick bytes: for clip 0 this is 12 + 1000 = 1012.
  uint32_t total = 0;
  for (const TestBrick &b : clip.bricks) total += static_cast<uint32_t>(b.data.size());
  Put32(record + 0, clip.flags);
  Put32(record + 4, total);
  // The full text length is stored even when the copied text below is cut to 12288 bytes.
  Put32(record + 8, static_cast<uint32_t>(clip.text.size()));
  Put32(record + 12, clip.kinds);
  Put32(record + 16, static_cast<uint32_t>(clip.bricks.size()));
  record[20] = clip.spacesOnly ? 1 : 0;
  const size_t n = clip.text.size() < 12288 ? clip.text.size() : 12288;
  std::memcpy(record + 21, clip.text.data(), n);
  // The text starts at byte 21 and is always terminated; TestViewer reads it from that offset.
  record[21 + n] = 0;
  record[ClipInfoTextLastByte] = 0;
}

bool FillPreviewRecord(const TestClip &clip, COLORREF background, uint8_t *record) {
  // Clips without a picture write nothing and answer false.
  if (clip.pictureWidth <= 0 || clip.pictureHeight <= 0) return false;
  const int w = clip.pictureWidth, h = clip.pictureHeight;
  Put32(record + 0, 8);
  Put32(record + 4, static_cast<uint32_t>(w));
  Put32(record + 8, static_cast<uint32_t>(h));
  Put64(record + 16, int64_t{w} * 265);
  Put64(record + 24, int64_t{h} * 265);
  // A preview that is too large writes only the size facts above, without the header or pixels.
  if (clip.previewTooLarge) return true;
  TPreviewBitmapHeader header{};
  header.biSize = 40;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biXPelsPerMeter = header.biYPelsPerMeter = 3780;
  std::memcpy(record + 32, &header, sizeof header);
  // Rows are padded to 4 bytes: w = 41 gives 123 bytes, and (123 + 3) & ~3 = 124.
  const int stride = (w * 3 + 3) & ~3;
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < stride; ++x)
      record[PreviewPixelsOffset + row * stride + x] =
          static_cast<uint8_t>(row * 3 + x * 5 + GetRValue(background));
  return true;
}

TestOwner::TestOwner(std::vector<TestClip> c) : clips(std::move(c)) {
  CreateWnd(TestOwnerClass, "test owner", WS_OVERLAPPED, 0, 0, 0, 10, 10);
}

TestOwner::~TestOwner() {
  // Deactivate runs before the window is destroyed, and the shared blocks are freed only
  // afterwards.
  Deactivate();
  DestroyWnd();
  for (auto &[where, block] : sharedBlocks_) sharedbricks::FreeBrickBlock(block);
}

void TestOwner::Activate() {
  active_ = true;
  ::Activate(Handle());
  // The title is set after activation, since TestHelperProcess::Start treats this title as the
  // sign of readiness.
  SetWindowTextA(Handle(), TestHelperReadyTitle);
}

void TestOwner::Deactivate() {
  // active_ makes repeated calls harmless, from WM_CLOSE, TestOwnerDeactivate or the destructor.
  if (!active_) return;
  active_ = false;
  ::Deactivate();
}

void *TestOwner::SharedBlock(uint32_t clip, uint32_t brick) {
  const TestBrick &b = clips[clip].bricks[brick];
  // Bricks below MinSharedSize are never shared; the answer is nullptr.
  if (b.data.size() < sharedbricks::MinSharedSize) return nullptr;
  void *&block = sharedBlocks_[{clip, brick}];
  // One block per clip and brick; the bytes are copied once, at allocation. A failed allocation
  // leaves nullptr in the map, so the next call tries again.
  if (!block) {
    block = sharedbricks::AllocBrickBlock(static_cast<uint32_t>(b.data.size()));
    if (block) std::memcpy(block, b.data.data(), b.data.size());
  }
  return block;
}

void TestOwner::ShareBigBricks() {
  // Allocates every block up front instead of at first seek.
  sharedBricks = true;
  for (uint32_t c = 0; c < clips.size(); ++c)
    for (uint32_t b = 0; b < clips[c].bricks.size(); ++b) SharedBlock(c, b);
}

void TestOwner::PublishSharedBrick() {
  const sharedbricks::TBlockTag *tag = sharedbricks::SharedTagOf(SharedBlock(seekClip_, seekBrick_));
  // Without a tag nothing is written to the brick data buffer.
  if (!tag) return;
  sharedbricks::TBlockTag ticket = *tag;
  // The ticket is a copy, so alterTicket changes only what the viewer sees, not the block's own
  // tag.
  if (alterTicket) alterTicket(ticket);
  std::memcpy(GetBrickDataBufPtr(), &ticket, sizeof ticket);
}

int TestOwner::RequestCount(UINT msg) const {
  auto it = requests_.find(msg);
  return it == requests_.end() ? 0 : it->second;
}

LRESULT TestOwner::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only requests in the WM_QL_GETCLIPSCOUNT to WM_QL_LOADCLIP range are counted, whether or not
  // they succeed.
  if (msg >= WM_QL_GETCLIPSCOUNT && msg <= WM_QL_LOADCLIP) ++requests_[msg];
  const uint32_t count = static_cast<uint32_t>(clips.size());
  const uint32_t index = static_cast<uint32_t>(wParam);
  // Bounds-checked brick lookup; it gives nullptr for any bad clip or brick index.
  auto brick = [&](uint32_t c, uint32_t b) -> const TestBrick * {
    if (c >= count || b >= clips[c].bricks.size()) return nullptr;
    return &clips[c].bricks[b];
  };
  switch (msg) {
    case WM_QL_GETCLIPSCOUNT:
      return count;
    case WM_QL_GETCLIPINFO:
      if (slowInfoMs) {
        const DWORD start = GetTickCount();
        MSG pending;
        while (GetTickCount() - start < slowInfoMs) {
          while (PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&pending);
          Sleep(5);
        }
      }
      // changeAtInfo counts down once per 1226; the call that brings it to 0 first drops clip 0
      // and notifies viewers synchronously.
      if (changeAtInfo > 0 && --changeAtInfo == 0 && !clips.empty()) {
        clips.erase(clips.begin());
        SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0);
      }
      if (infoLimit >= 0 && index >= static_cast<uint32_t>(infoLimit)) return 0;
      // clips.size() is used rather than count, because the clip may just have been erased. The
      // answer is 0 whether or not a record was written.
      if (index < static_cast<uint32_t>(clips.size())) FillClipInfoRecord(clips[index], static_cast<uint8_t *>(GetClipInfoBufPtr()));
      return 0;
    case WM_QL_GETMEMORYUSED: {
      // Any nonzero memoryUsedAnswer overrides the real sum; the sum is 32-bit and wraps.
      if (memoryUsedAnswer) return memoryUsedAnswer;
      uint32_t total = 0;
      for (const TestClip &c : clips)
        for (const TestBrick &b : c.bricks) total += static_cast<uint32_t>(b.data.size());
      return total;
    }
    case WM_QL_PLAINTEXTMODEISON:
      return plainText ? 1 : 0;
    case WM_QL_DELETECLIP:
      if (index < count) {
        clips.erase(clips.begin() + index);
        SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0);
      }
      return 0;
    case WM_QL_ACTIVATECLIP:
      // Index 0 is already on top, so nothing happens. Otherwise the clip moves to the front:
      // A,B,C with index 2 becomes C,A,B.
      if (index < count && index > 0) {
        TestClip moved = clips[index];
        clips.erase(clips.begin() + index);
        clips.insert(clips.begin(), std::move(moved));
        SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0);
      }
      return 0;
    case WM_QL_GETCLIPPREVIEWDIB:
      if (index < count)
        FillPreviewRecord(clips[index], static_cast<COLORREF>(lParam),
                          static_cast<uint8_t *>(GetClipPreviewBufPtr()));
      return 0;
    case WM_QL_ISPAUSED:
      return paused ? 1 : 0;
    case WM_QL_GETCURRENTPROFILEID:
      return profile;
    case WM_QL_SELECTPROFILE:
      // Only profiles 0 to 2 are accepted, and viewers are told only of a real change.
      if (wParam <= 2 && wParam != profile) {
        profile = static_cast<uint32_t>(wParam);
        PostMsgToViewers(WM_QL_PROFILECHANGED, profile, 0);
      }
      return 0;
    case WM_QL_GETBRICKFORMAT: {
      const TestBrick *b = brick(index, static_cast<uint32_t>(lParam));
      return b ? b->format : 0;
    }
    case WM_QL_GETBRICKSIZE: {
      const TestBrick *b = brick(index, static_cast<uint32_t>(lParam));
      return b ? b->data.size() : 0;
    }
    case WM_QL_SEEKBRICK:
      // The seek position is stored even when invalid; later data requests then find no brick and
      // write nothing.
      seekClip_ = index;
      seekBrick_ = static_cast<uint32_t>(lParam);
      if (brick(seekClip_, seekBrick_) && sharedBricks) PublishSharedBrick();
      return 0;
    case WM_QL_GETBRICKDATA: {
      if (brickDelayMs) Sleep(brickDelayMs);
      const TestBrick *b = brick(seekClip_, seekBrick_);
      // Both values are cut to 32 bits and widened to 64, so offset + n cannot wrap. Offset
      // 0xFFFFFFF0 with n = 0x20 sums to 0x100000010 and is refused.
      const uint64_t offset = static_cast<uint32_t>(wParam), n = static_cast<uint32_t>(lParam);
      if (b && n > 0 && n <= BrickDataBufferSize && offset + n <= b->data.size())
        std::memcpy(GetBrickDataBufPtr(), b->data.data() + offset, n);
      return 0;
    }
    case WM_QL_FINDBRICKFORMAT:
      if (index < count)
        for (size_t i = 0; i < clips[index].bricks.size(); ++i)
          if (clips[index].bricks[i].format == static_cast<UINT>(lParam)) return i;
      return -1;
    case WM_QL_SAVECLIP: {
      char path[TargetPathSize];
      GetTargetPath(path);
      // lastTargetPath is recorded before any check, so tests see the path even for a bad index or
      // a failed save.
      lastTargetPath = path;
      if (index >= count) return 0;
      if (saveDelayMs) Sleep(saveDelayMs);
      if (failSave) return 0;
      bool good;
      {
        std::ofstream out(path, std::ios::binary);
        out << clips[index].text;
        if (saveBricks)
          for (const TestBrick &b : clips[index].bricks)
            out.write(reinterpret_cast<const char *>(b.data.data()), static_cast<std::streamsize>(b.data.size()));
        // The stream's inner scope closes the file before the optional delete below.
        good = out.good();
      }
      if (dropSavedFile) DeleteFileA(path);
      return good ? 1 : 0;
    }
    case WM_QL_LOADCLIP: {
      char path[TargetPathSize];
      GetTargetPath(path);
      lastTargetPath = path;
      if (onLoad) onLoad();
      std::ifstream in(path, std::ios::binary);
      if (!in) return 0;
      TestClip clip;
      clip.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // The loaded brick has no terminator; the whole file is both the text and the brick's bytes.
      clip.bricks.push_back(TestBrick{CF_TEXT, std::vector<uint8_t>(clip.text.begin(), clip.text.end())});
      clips.insert(clips.begin(), std::move(clip));
      // Loading puts the clip on top; viewers are told and answered before we return.
      SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0);
      return 1;
    }
    case WM_COPYDATA:
      return HandleCopyData(*reinterpret_cast<const COPYDATASTRUCT *>(lParam));
    case TestOwnerHang:
      Sleep(static_cast<DWORD>(wParam));
      return 0;
    case TestOwnerSetPaused:
      paused = wParam != 0;
      PostMsgToViewers(WM_QL_PAUSED, paused ? 1 : 0, 0);
      return 1;
    case TestOwnerStallThenNotify: {
      Sleep(static_cast<DWORD>(wParam));
      const DWORD start = GetTickCount();
      SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0);
      // Time spent inside SendMsgToViewers, that is, how long the viewers took with the
      // notification.
      lastNotifyMs_ = GetTickCount() - start;
      return 1;
    }
    case TestOwnerLastNotifyMs:
      return lastNotifyMs_;
    case TestOwnerStackChanged:
      SendMsgToViewers(WM_QL_STACKCHANGED, 0, 0);
      return 1;
    case TestOwnerSetSlowInfo:
      slowInfoMs = static_cast<DWORD>(wParam);
      return 1;
    case TestOwnerChangeAtInfo:
      changeAtInfo = static_cast<int>(wParam);
      return 1;
    case TestOwnerSetSaveDelay:
      saveDelayMs = static_cast<DWORD>(wParam);
      return 1;
    case TestOwnerDeactivate:
      Deactivate();
      return 1;
    case TestOwnerActivate:
      Activate();
      return 1;
    case TestOwnerRequestCount:
      return RequestCount(static_cast<UINT>(wParam));
    case WM_CLOSE:
      Deactivate();
      DestroyWnd();
      return 0;
    case WM_NCDESTROY:
      // Ends a helper's message loop once its window is gone.
      if (quitOnDestroy) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(Handle(), msg, wParam, lParam);
}

LRESULT TestOwner::HandleCopyData(const COPYDATASTRUCT &data) {
  // Byte 0 is the notify flag and the rest is text: "\x01abc" with cbData 4 collects "abc" with
  // notify on.
  if (data.dwData == TestOwnerCollect && data.cbData >= 1) {
    const char *bytes = static_cast<const char *>(data.lpData);
    const std::string text(bytes + 1, bytes + data.cbData);
    ::CollectThis(text.c_str(), bytes[0] != 0);
    return 1;
  }
  return 0;
}

// ---- helper processes ----

TestHelperProcess::~TestHelperProcess() {
  // Asks politely first; Kill runs only if the process outlives five seconds.
  if (IsRunning() && !Stop(5000)) Kill();
  if (pi_.hProcess) CloseHandle(pi_.hProcess);
  if (pi_.hThread) CloseHandle(pi_.hThread);
}

bool TestHelperProcess::Start(const std::string &exeName, const std::string &args,
                              const char *className, DWORD timeoutMs) {
  const std::string exe = TestExecutablesDir() + "\\" + exeName;
  std::string commandLine = "\"" + exe + "\" " + args;
  // A writable copy, since CreateProcessA may modify its command-line buffer.
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  if (!CreateProcessA(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi_))
    return false;
  // The helper shows the title once it is registered with Riverurov.
  auto ready = [&] {
    HWND found = FindProcessWindow(pi_.dwProcessId, className);
    char title[32] = "";
    if (found) GetWindowTextA(found, title, sizeof title);
    if (found && lstrcmpA(title, TestHelperReadyTitle) == 0) hwnd_ = found;
    // Waiting also ends when the process exits, so a crashed helper does not use the whole
    // time-out.
    return hwnd_ != nullptr || !IsRunning();
  };
  WaitUntil(ready, timeoutMs);
  return hwnd_ != nullptr;
}

bool TestHelperProcess::IsRunning() const {
  // A zero-wait that times out means the process has not ended.
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

LRESULT TestHelperProcess::Ask(UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeoutMs) const {
  DWORD_PTR result = 0;
  // A failed delivery gives 0, which the caller cannot tell apart from a real answer of 0.
  if (!SendMessageTimeoutA(hwnd_, msg, wParam, lParam, SMTO_NORMAL, timeoutMs, &result)) return 0;
  return static_cast<LRESULT>(result);
}

bool TestHelperProcess::Post(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return PostMessageA(hwnd_, msg, wParam, lParam) != FALSE;
}

bool TestHelperProcess::SendData(ULONG_PTR command, const void *data, DWORD size,
                                 DWORD timeoutMs) const {
  COPYDATASTRUCT cds{command, size, const_cast<void *>(data)};
  DWORD_PTR result = 0;
  // True only when delivered in time and the helper's handler answered nonzero.
  return SendMessageTimeoutA(hwnd_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                             timeoutMs, &result) &&
         result != 0;
}

bool TestHelperProcess::Stop(DWORD timeoutMs) {
  if (!IsRunning()) return true;
  PostMessageA(hwnd_, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0) return true;
  // Stop answers false when it had to kill.
  Kill();
  return false;
}

void TestHelperProcess::Kill() {
  if (!IsRunning()) return;
  TerminateProcess(pi_.hProcess, 1);
  // Waits up to ten seconds so the process has ended before its handles are closed.
  WaitForSingleObject(pi_.hProcess, 10000);
}

bool TestOwnerProcess::Collect(const std::string &text, bool notify) const {
  // Same layout HandleCopyData reads: notify byte first, then the text.
  std::string data(1, notify ? 1 : 0);
  data += text;
  return SendData(TestOwnerCollect, data.data(), static_cast<DWORD>(data.size()));
}

}  // namespace testsupport
