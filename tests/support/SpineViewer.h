// Talking to a running Quillory's clips window as the folder views do: a viewer window registered
// with Riverurov that counts the owner's notifications, plus requests to the owner.
#pragma once
#include <windows.h>

#include <map>
#include <optional>
#include <string>

#include "common/QLProtocol.h"
#include "common/QLWindow.h"

namespace testsupport {

inline constexpr char SpineClipsWindowClass[] = "TClipperWnd";

class SpineViewer : public TWindow {
 public:
  // Registers a window of this thread with Riverurov; notifications arrive while the thread
  // pumps messages (WaitUntil does).
  SpineViewer();
  ~SpineViewer();
  SpineViewer(const SpineViewer &) = delete;
  SpineViewer &operator=(const SpineViewer &) = delete;

  HWND Window() const { return Handle(); }
  int Received(UINT msg) const;
  // wParam of the last notification of that number.
  WPARAM LastWParam(UINT msg) const;

 private:
 protected:
  void Dispatch(TMessage &msg) override;

 private:
  DWORD id_ = 0;
  std::map<UINT, int> received_;
  std::map<UINT, WPARAM> lastWParam_;
};

// The clips window of a Quillory process (nullptr when it has none).
HWND ClipsWindowOf(DWORD processId);
// A request straight to the owner window, with a time-out (the result, or -2 when it timed out).
LRESULT AskOwner(HWND clipsWindow, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// The clip info record of a clip through Riverurov.
std::optional<TClipInfoRecord> ClipInfoThroughBridge(DWORD clipIndex);
// The top clip's text through Riverurov ("" when there is no clip).
std::string TopClipText();
std::string CollectedTextThroughBridge();

}  // namespace testsupport
