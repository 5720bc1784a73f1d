/*
 * A viewer window that registers with Riverurov, counts each owner notification in the
 * WM_QL_OWNERACTIVE to WM_QL_DRAGASFILES range and keeps the last wParam of each. Free functions
 * alongside it find a process's clips window, send that window requests with a time-out, and read
 * clip info and collected text through Riverurov.
 */
#include "tests/support/SpineViewer.h"

#include <memory>
#include <vector>

#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "tests/support/ProgramRunner.h"

namespace testsupport {

namespace {
constexpr char ViewerClass[] = "QLSpineViewer";
}

SpineViewer::SpineViewer() {
  // id_ stays 0 when the window could not be made, so the destructor then releases nothing.
  if (CreateWnd(ViewerClass, "spine viewer", WS_POPUP, 0, 0, 0, 0, 0)) id_ = AddViewer(Handle());
}

SpineViewer::~SpineViewer() {
  if (id_) ReleaseViewer(id_);
  DestroyWnd();
}

int SpineViewer::Received(UINT msg) const {
  auto it = received_.find(msg);
  return it == received_.end() ? 0 : it->second;
}

WPARAM SpineViewer::LastWParam(UINT msg) const {
  auto it = lastWParam_.find(msg);
  return it == lastWParam_.end() ? 0 : it->second;
}

void SpineViewer::Dispatch(TMessage &msg) {
  if (msg.Msg >= WM_QL_OWNERACTIVE && msg.Msg <= WM_QL_DRAGASFILES) {
    ++received_[msg.Msg];
    lastWParam_[msg.Msg] = msg.WParam;
    // Notifications are answered with 0 and not passed on; every other message goes to the default
    // handler.
    msg.Result = 0;
    return;
  }
  DefaultHandler(msg);
}

HWND ClipsWindowOf(DWORD processId) { return FindProcessWindow(processId, SpineClipsWindowClass); }

LRESULT AskOwner(HWND clipsWindow, UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(clipsWindow, msg, wParam, lParam, SMTO_NORMAL, 10000, &result))
    return -2;
  return static_cast<LRESULT>(result);
}

std::optional<TClipInfoRecord> ClipInfoThroughBridge(DWORD clipIndex) {
  auto record = std::make_unique<TClipInfoRecord>();
  *record = {};
  if (!GetClipInfo(clipIndex, record.get())) return std::nullopt;
  return *record;
}

std::string TopClipText() {
  auto info = ClipInfoThroughBridge(0);
  return info ? std::string(info->Text) : std::string();
}

std::string CollectedTextThroughBridge() {
  std::vector<char> buffer(131072, '\0');
  GetCollectedText(buffer.data(), static_cast<DWORD>(buffer.size()));
  // Forced terminator: even if the bridge filled all 131072 bytes, the returned string still ends
  // inside the buffer.
  buffer.back() = '\0';
  return buffer.data();
}

}  // namespace testsupport
