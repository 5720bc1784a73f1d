// One stack change (1330) handled by a board view with 256 clips, against the floor it cannot
// avoid: 256 clip info requests to the same owner and 256 rows put into a bare list view of the
// same size, measured in the same run.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "folder/QFBoardLogic.h"
#include "folder/QFServer.h"
#include "folder/QF_Board.h"
#include "folder/QF_Root.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/ShellBrowserHost.h"
#include "tests/support/TestOwner.h"

namespace {

constexpr int Clips = 256;

// The floor: what any list of the stack must do. Held: the list draws once at the end, as the
// view does it (a visible list view under Wine draws every inserted row on its own otherwise).
void Floor(HWND bare, TClipInfoRecord &record, bool held) {
  if (held) SendMessageA(bare, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(bare);
  for (int i = 0; i < Clips; ++i) {
    GetClipInfo(static_cast<DWORD>(i), &record);
    const TClipRow row = ClipRowOf(record);
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = const_cast<char *>(row.Caption.c_str());
    item.iImage = row.Image;
    SendMessageA(bare, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<char *>(row.FullSize.c_str());
    SendMessageA(bare, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub));
    sub.iSubItem = 2;
    sub.pszText = const_cast<char *>(row.Comments.c_str());
    SendMessageA(bare, LVM_SETITEMTEXTA, i, reinterpret_cast<LPARAM>(&sub));
  }
  if (held) {
    SendMessageA(bare, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(bare, nullptr, FALSE);
  }
  UpdateWindow(bare);
}

}  // namespace

int main() {
  qfserver::LoadServer();
  testsupport::TestOwnerProcess owner;
  if (!owner.Start("--clips 256")) {
    bench::Note("board bench: the test owner did not start");
    return 1;
  }
  auto *host = testsupport::ShellBrowserHost::Create(testsupport::ShellBrowserHost::Mode::Full, "Board bench");
  IShellFolder *folder = nullptr;
  CreateBoardFolder(0, IID_IShellFolder, reinterpret_cast<void **>(&folder));
  host->Open(folder, nullptr);
  folder->Release();
  testsupport::WaitUntil([] { return false; }, 200);
  auto *form = dynamic_cast<TQuillBoard *>(
      reinterpret_cast<TWindow *>(GetWindowLongPtrA(host->ViewWindow(), GWLP_USERDATA)));
  if (!form || ListView_GetItemCount(form->TheList()) != Clips) {
    bench::Note("board bench: the view did not fill");
    return 1;
  }
  RECT r{};
  GetWindowRect(form->TheList(), &r);
  MapWindowPoints(nullptr, GetParent(form->TheList()), reinterpret_cast<POINT *>(&r), 2);
  // The bare list: same size, same columns, visible, in the same window.
  HWND bare = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, form->Handle(), nullptr, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char *>("c");
    column.cx = i == 0 ? 370 : 75;
    SendMessageA(bare, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  ShowWindow(form->TheList(), SW_SHOW);
  TClipInfoRecord record{};
  const HWND formWnd = form->Handle();
  auto handle1330 = [&] {
    SendMessageA(formWnd, WM_QL_STACKCHANGED, 0, 0);
    UpdateWindow(form->TheList());
  };
  const int runs = 30;
  double floor = 0, fromEmpty = 0, over = 0;
  // Alternated, so that both see the same machine load.
  std::vector<double> floors, heldFloors, empties, overs;
  for (int i = 0; i < runs; ++i) {
    floors.push_back(bench::MedianMicros(1, [&] { Floor(bare, record, false); }));
    heldFloors.push_back(bench::MedianMicros(1, [&] { Floor(bare, record, true); }));
    ShowWindow(bare, SW_HIDE);
    empties.push_back(bench::MedianMicros(1, handle1330, [&] { ListView_DeleteAllItems(form->TheList()); }));
    overs.push_back(bench::MedianMicros(1, handle1330));
    ShowWindow(bare, SW_SHOW);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  floor = median(floors);
  fromEmpty = median(empties);
  over = median(overs);
  {
    const double infos = bench::MedianMicros(5, [&] {
      for (int i = 0; i < Clips; ++i) GetClipInfo(static_cast<DWORD>(i), &record);
    });
    bench::Note("of the floor, 256 clip info requests alone: " + std::to_string(infos) + " us");
  }
  const double heldFloor = median(heldFloors);
  bench::Report("board view: one 1330 with 256 clips, from an empty list", fromEmpty, floor, 2.0);
  bench::Report("board view: one 1330 with 256 clips, over 256 rows", over, floor, 2.0);
  bench::Note("the same against the floor with the bare list's drawing held until the end:");
  bench::Report("board view: one 1330 with 256 clips, from an empty list (held floor)", fromEmpty, heldFloor, 2.0);
  bench::Report("board view: one 1330 with 256 clips, over 256 rows (held floor)", over, heldFloor, 2.0);
  DestroyWindow(bare);
  host->Close();
  host->Release();
  owner.Stop();
  return bench::ExitCode();
}
