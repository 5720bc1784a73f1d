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
  WNDCLASSA wc{};
  wc.lpfnWndProc = &SpineViewer::Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = ViewerClass;
  RegisterClassA(&wc);  // fails harmlessly when already registered
  hwnd_ = CreateWindowExA(0, ViewerClass, "spine viewer", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                          GetModuleHandleA(nullptr), this);
  if (hwnd_) id_ = AddViewer(hwnd_);
}

SpineViewer::~SpineViewer() {
  if (id_) ReleaseViewer(id_);
  if (hwnd_) DestroyWindow(hwnd_);
}

int SpineViewer::Received(UINT msg) const {
  auto it = received_.find(msg);
  return it == received_.end() ? 0 : it->second;
}

WPARAM SpineViewer::LastWParam(UINT msg) const {
  auto it = lastWParam_.find(msg);
  return it == lastWParam_.end() ? 0 : it->second;
}

LRESULT CALLBACK SpineViewer::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto *self = static_cast<SpineViewer *>(reinterpret_cast<CREATESTRUCTA *>(lParam)->lpCreateParams);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto *self = reinterpret_cast<SpineViewer *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && msg >= WM_QL_OWNERACTIVE && msg <= WM_QL_DRAGASFILES) {
    ++self->received_[msg];
    self->lastWParam_[msg] = wParam;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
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
  buffer.back() = '\0';
  return buffer.data();
}

}  // namespace testsupport
