// A small owner of a clips stack for tests: a window that answers the owner requests
// (1225-1241) from ready-made clips through Riverurov, in this process or in a helper process
// (RiverurovTestOwner.exe), and the test side's handle on such a process.
#pragma once
#include <windows.h>

#include "common/QLWindow.h"
#include "common/SharedBrickBlocks.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct TestBrick {
  UINT format = 0;
  std::vector<uint8_t> data;
};

struct TestClip {
  std::string text;
  uint32_t flags = 0;
  uint32_t kinds = 1;
  bool spacesOnly = false;
  std::vector<TestBrick> bricks;
  int pictureWidth = 0;   // > 0: the clip has a picture and answers preview requests
  int pictureHeight = 0;
  bool previewTooLarge = false;  // only the facts are written, as for a picture over the bound
};

// Deterministic brick contents, so that a reader in another process can check every byte.
uint8_t TestPatternByte(uint32_t clip, uint32_t brick, uint32_t offset);
// `count` clips: "Test clip <i>" with a CF_TEXT brick and a pattern brick of format 0xC123;
// clip 1 (when count > 1) is a 40 x 30 picture whose CF_DIB brick is `bigBrickBytes` pattern
// bytes; clip 2 (when count > 2) a picture whose preview is too large for the record.
std::vector<TestClip> MakeTestClips(uint32_t count, uint32_t bigBrickBytes);
// The records an owner writes for a clip (into zeroed buffers this gives what a viewer expects).
void FillClipInfoRecord(const TestClip &clip, uint8_t *record12312);
bool FillPreviewRecord(const TestClip &clip, COLORREF background, uint8_t *record262216);

// Commands for test owners and test viewers. Posted ones carry their argument in wParam;
// WM_COPYDATA ones use dwData as the command and carry bytes.
inline constexpr UINT TestOwnerHang = WM_APP + 40;          // posted: stop answering for wParam ms
inline constexpr UINT TestOwnerSetPaused = WM_APP + 41;     // sent: paused := wParam, posts 1329
inline constexpr UINT TestOwnerStackChanged = WM_APP + 42;  // posted: SendMsgToViewers(1330)
inline constexpr UINT TestOwnerSetSaveDelay = WM_APP + 43;  // sent: save takes wParam ms
inline constexpr UINT TestOwnerDeactivate = WM_APP + 44;    // sent
inline constexpr UINT TestOwnerActivate = WM_APP + 45;      // sent
inline constexpr UINT TestOwnerRequestCount = WM_APP + 46;  // sent: how often request wParam came
// Posted: busy for wParam ms, then SendMsgToViewers(1330), so that requests queued meanwhile are
// served while the viewers handle the notification.
inline constexpr UINT TestOwnerStallThenNotify = WM_APP + 47;
inline constexpr UINT TestOwnerLastNotifyMs = WM_APP + 48;  // sent: how long that notifying took
// Sent: each 1226 keeps pumping messages for wParam ms before it answers (slow, never hung).
inline constexpr UINT TestOwnerSetSlowInfo = WM_APP + 49;
// Sent: the wParam-th 1226 from now (1 = the next) first drops clip 0 and sends 1330, as a
// stack change between two requests of a viewer does.
inline constexpr UINT TestOwnerChangeAtInfo = WM_APP + 50;
inline constexpr ULONG_PTR TestOwnerCollect = 1;            // WM_COPYDATA: notify byte, then text
inline constexpr char TestOwnerClass[] = "QLTestOwner";
// Title of a helper's window once it is registered with Riverurov (owner active, viewer added).
inline constexpr char TestHelperReadyTitle[] = "ready";

class TestOwner : public TWindow {
 public:
  explicit TestOwner(std::vector<TestClip> clips);
  ~TestOwner();
  TestOwner(const TestOwner &) = delete;
  TestOwner &operator=(const TestOwner &) = delete;

  HWND Window() const { return Handle(); }
  void Activate();
  void Deactivate();

  std::vector<TestClip> clips;
  bool paused = false;
  bool plainText = false;
  uint32_t profile = 0;
  DWORD saveDelayMs = 0;
  bool failSave = false;    // 1240 answers 0 and writes nothing
  bool dropSavedFile = false;  // 1240 answers 1 but deletes the file it wrote
  bool saveBricks = false;     // a save writes every brick's bytes after the text
  DWORD brickDelayMs = 0;  // each 1238 takes this long
  // Bricks of sharedbricks::MinSharedSize bytes and more are also kept in sections (made by
  // ShareBigBricks or at their first seek), and a seek answers with their ticket, as Quillory's
  // engine does. Tests that change a brick's bytes afterwards do not use it.
  bool sharedBricks = false;
  void ShareBigBricks();
  std::function<void(sharedbricks::TBlockTag &)> alterTicket;  // forges the ticket a seek writes
  // Answer to 1227 instead of the bricks' total, when set (a 64-bit viewer reads answers as 32 bits).
  uint32_t memoryUsedAnswer = 0;
  DWORD slowInfoMs = 0;    // each 1226 pumps messages this long first
  int changeAtInfo = 0;    // counts down with each 1226; at 1 the stack changes first
  int infoLimit = -1;      // >= 0: 1226 writes no record from this index on, as a failing owner
  std::string lastTargetPath;
  std::function<void()> onLoad;  // runs inside each 1241, before the file is read
  bool quitOnDestroy = false;  // a helper process ends with its window
  int RequestCount(UINT msg) const;

 private:
 protected:
  void Dispatch(TMessage &msg) override { msg.Result = OnMessage(msg.Msg, msg.WParam, msg.LParam); }

 private:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleCopyData(const COPYDATASTRUCT &data);
  void PublishSharedBrick();
  void *SharedBlock(uint32_t clip, uint32_t brick);
  bool active_ = false;
  uint32_t seekClip_ = 0;
  uint32_t seekBrick_ = 0;
  std::map<UINT, int> requests_;
  std::map<std::pair<uint32_t, uint32_t>, void *> sharedBlocks_;

  DWORD lastNotifyMs_ = 0;
};

// A started helper process (owner or viewer) with a window of a known class.
class TestHelperProcess {
 public:
  TestHelperProcess() = default;
  ~TestHelperProcess();
  TestHelperProcess(const TestHelperProcess &) = delete;
  TestHelperProcess &operator=(const TestHelperProcess &) = delete;

  // Starts exe (a file in the test executables folder) and waits for its window.
  bool Start(const std::string &exeName, const std::string &args, const char *className,
             DWORD timeoutMs = 20000);
  HWND Window() const { return hwnd_; }
  DWORD ProcessId() const { return pi_.dwProcessId; }
  bool IsRunning() const;
  // Sends msg and returns its result (0 when it could not be delivered in time).
  LRESULT Ask(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, DWORD timeoutMs = 10000) const;
  bool Post(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  bool SendData(ULONG_PTR command, const void *data, DWORD size, DWORD timeoutMs = 10000) const;
  // Closes the window and waits for the process; kills it after the time-out.
  bool Stop(DWORD timeoutMs = 10000);
  void Kill();

 private:
  HWND hwnd_ = nullptr;
  PROCESS_INFORMATION pi_{};
};

class TestOwnerProcess : public TestHelperProcess {
 public:
  // args: "--clips N --big BYTES --save-delay MS --brick-delay MS --shared-bricks"
  bool Start(const std::string &args = "", DWORD timeoutMs = 20000) {
    return TestHelperProcess::Start("RiverurovTestOwner.exe", args, TestOwnerClass, timeoutMs);
  }
  bool Collect(const std::string &text, bool notify) const;
};

}  // namespace testsupport
