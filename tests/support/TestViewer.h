// A test viewer: a window registered with Riverurov that counts the notifications it receives
// and can fetch from the owner inside its handlers, as the folder views do; in this process or
// in a helper process (RiverurovTestViewer.exe).
#pragma once
#include <windows.h>

#include "common/QLWindow.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/TestOwner.h"

namespace testsupport {

// Questions and commands for a viewer (sent; the answer is the result).
inline constexpr UINT TestViewerReceived = WM_APP + 60;       // count of notification wParam
inline constexpr UINT TestViewerInfosFetched = WM_APP + 61;   // clip infos read in 1330 handlers
inline constexpr UINT TestViewerInfosFailed = WM_APP + 62;    // ... that came back FALSE
inline constexpr UINT TestViewerTextLength = WM_APP + 63;     // text length read in the last 1328
inline constexpr UINT TestViewerStartBrickReads = WM_APP + 64;  // wParam clip | brick << 16, lParam times
inline constexpr UINT TestViewerBrickReadsGood = WM_APP + 65;
inline constexpr UINT TestViewerBrickReadsBad = WM_APP + 66;
inline constexpr UINT TestViewerBrickReadsLeft = WM_APP + 67;
inline constexpr UINT TestViewerHang = WM_APP + 68;           // posted: stop answering for wParam ms
inline constexpr UINT TestViewerNextBrickRead = WM_APP + 69;  // internal
inline constexpr UINT TestViewerFired = WM_APP + 70;          // requests fired back at 1330
inline constexpr char TestViewerClass[] = "QLTestViewer";

struct TestViewerOptions {
  bool fetchOnStackChanged = false;  // 1330: count, then every clip info
  bool fetchOnTextChanged = false;   // 1328: the collected text
  bool readBrickOnStackChanged = false;  // 1330: clip 0's second brick, checked
  uint32_t clips = 5;                // the owner's data set, to check brick reads against
  uint32_t bigBrickBytes = 4096;
  // Not 0: each 1330 is answered by three random cheap requests fired back at the owner (seeded),
  // while the owner is waiting for the notification to return.
  uint32_t fireBackSeed = 0;
};

class TestViewer : public TWindow {
 public:
  explicit TestViewer(const TestViewerOptions &options = {});
  ~TestViewer();
  TestViewer(const TestViewer &) = delete;
  TestViewer &operator=(const TestViewer &) = delete;

  HWND Window() const { return Handle(); }
  DWORD Id() const { return id_; }
  int Received(UINT msg) const;
  // Every notification in the order it came.
  const std::vector<UINT> &Log() const { return log_; }

  int infosFetched = 0;
  int infosFailed = 0;
  std::vector<std::string> lastTexts;  // clip texts read in the last 1330
  std::string lastCollectedText;       // read in the last 1328
  int brickReadsGood = 0;
  int brickReadsBad = 0;
  int brickReadsLeft = 0;
  bool quitOnDestroy = false;

 private:
 protected:
  void Dispatch(TMessage &msg) override { msg.Result = OnMessage(msg.Msg, msg.WParam, msg.LParam); }

 private:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void FetchClipInfos();
  void ReadBrickOnce();
  void FireBack();
  TestViewerOptions options_;
  uint32_t fireState_ = 0;
  int fired_ = 0;
  DWORD id_ = 0;
  std::map<UINT, int> received_;
  std::vector<UINT> log_;
  std::vector<TestClip> expected_;
  uint32_t readClip_ = 0;
  uint32_t readBrick_ = 0;
};

class TestViewerProcess : public TestHelperProcess {
 public:
  // args: "--fetch-1330 --fetch-1328 --clips N --big BYTES --fire-back SEED"
  bool Start(const std::string &args = "", DWORD timeoutMs = 20000) {
    return TestHelperProcess::Start("RiverurovTestViewer.exe", args, TestViewerClass, timeoutMs);
  }
  int Received(UINT msg) const { return static_cast<int>(Ask(TestViewerReceived, msg)); }
};

}  // namespace testsupport
