#include "folder/QF_RootView.h"

#include <commctrl.h>

#include "common/QLCoreDefs.h"
#include "common/registry.h"
#include "folder/QFBoards.h"
#include "folder/QFResources.h"
#include "folder/QF_Root.h"

namespace {

const TViewMenuItem SBMenu_File[] = {{"&Open", false}};
const TViewMenuItem SBMenu_View[] = {
    {"Icons", true}, {"Small icons", true}, {"Table", true}, {"-", false}};

class TTheView final : public TShellView {
 protected:
  std::unique_ptr<TViewForm> MakeForm(IShellBrowser *browser) override {
    return std::make_unique<TTheForm>(browser);
  }
};

DWORD ListStyleOf(TRootViewStyle style) {
  switch (style) {
    case TRootViewStyle::LargeIcons:
      return LVS_ICON;
    case TRootViewStyle::SmallIcons:
      return LVS_SMALLICON;
    case TRootViewStyle::List:
      return LVS_LIST;
    default:
      return LVS_REPORT;
  }
}

HIMAGELIST BoardImages(int size) {
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, BoardIconCount, 0);
  if (!list) return nullptr;
  // The same pictures at the same positions as the library's icon groups.
  for (int i = 0; i < BoardIconCount; ++i) {
    HICON icon = static_cast<HICON>(
        LoadImageA(qfserver::Instance(), BoardIconNames[i], IMAGE_ICON, size, size, 0));
    ImageList_AddIcon(list, icon);
    if (icon) DestroyIcon(icon);
  }
  return list;
}

}  // namespace

TRootViewStyle ReadRootViewStyle() {
  const int stored = RegReadIntDef(QLRootHKey, QLFolderKey, "ViewStyle", 3);
  return stored >= 0 && stored <= 3 ? static_cast<TRootViewStyle>(stored) : TRootViewStyle::Report;
}

bool TTheForm::Create(HWND parent) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  if (!CreateWnd("TTheForm", "QuillFolder ViewForm", WS_CHILD, 0, 0, 0, 0, 0, parent)) return false;
  SetWindowLongA(Handle(), GWL_STYLE, WS_CHILD);
  list_ = CreateWindowExA(0, WC_LISTVIEWA, "",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                              LVS_SHOWSELALWAYS,
                          0, 0, 0, 0, Handle(), nullptr, qfserver::Instance(), nullptr);
  if (!list_) return false;
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
  ListView_SetImageList(list_, BoardImages(32), LVSIL_NORMAL);
  ListView_SetImageList(list_, BoardImages(16), LVSIL_SMALL);
  const struct {
    const char *caption;
    int width;
  } columns[] = {{"Board", 110}, {"Description", 300}};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<char *>(columns[i].caption);
    column.cx = columns[i].width;
    column.iSubItem = i;
    SendMessageA(list_, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
  }
  for (int i = 0; i < BoardCount; ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    item.pszText = const_cast<char *>(Boards[i].Caption);
    item.iImage = Boards[i].IconIndex;
    const int row = static_cast<int>(SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<char *>(Boards[i].Description);
    SendMessageA(list_, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
  }
  ApplyViewStyle(ReadRootViewStyle());
  return true;
}

void TTheForm::ApplyViewStyle(TRootViewStyle style) {
  const LONG current = GetWindowLongA(list_, GWL_STYLE);
  SetWindowLongA(list_, GWL_STYLE, (current & ~LVS_TYPEMASK) | ListStyleOf(style));
  // The list lays its items out again but leaves the old picture on screen.
  if (style == TRootViewStyle::LargeIcons || style == TRootViewStyle::SmallIcons)
    ListView_Arrange(list_, LVA_DEFAULT);
  InvalidateRect(list_, nullptr, TRUE);
}

void TTheForm::HandleMessage(TMessage &msg) {
  switch (msg.Msg) {
    case WM_SIZE:
      if (list_) MoveWindow(list_, 0, 0, LOWORD(msg.LParam), HIWORD(msg.LParam), TRUE);
      msg.Result = 0;
      return;
    case WM_SETFOCUS:
      if (list_) SetFocus(list_);
      msg.Result = 0;
      return;
    case WM_COMMAND:
      // Menu commands only: accelerators and controls carry another notification code.
      if (HIWORD(msg.WParam) == 0) ExecuteCommand(LOWORD(msg.WParam));
      msg.Result = 0;
      return;
    case WM_NOTIFY: {
      const auto *header = reinterpret_cast<const NMHDR *>(msg.LParam);
      msg.Result = 0;
      if (!header || header->hwndFrom != list_) return;
      if (header->code == NM_DBLCLK || header->code == NM_RETURN)
        OpenSelectedBoard();
      else if (header->code == LVN_ITEMCHANGED)
        UpdateMenuStates();
      return;
    }
    default:
      DefaultHandler(msg);
  }
}

void TTheForm::WMInitBrowserControls_(TMessage &msg) {
  msg.Result = 0;
  MergeBrowserMenus(menu_, Browser(), Handle(), [this](TMergedMenu &menu) {
    menu.RemoveBrowserPopup(FCIDM_MENU_EDIT, 1);
    filePopup_ = menu.BrowserPopup(FCIDM_MENU_FILE, 0);
    viewPopup_ = menu.BrowserPopup(FCIDM_MENU_VIEW, 1);
    menu.CopyMenuIntoShellMenu(filePopup_, SBMenu_File, 1, CmdOpenBoard);
    menu.CopyMenuIntoShellMenu(viewPopup_, SBMenu_View, 4, CmdLargeIcons);
  });
  if (!menu_.Built()) filePopup_ = viewPopup_ = nullptr;
  UpdateMenuStates();
}

void TTheForm::ExecuteCommand(UINT id) {
  switch (id) {
    case CmdOpenBoard:
      OpenSelectedBoard();
      return;
    case CmdLargeIcons:
    case CmdSmallIcons:
    case CmdTable: {
      const TRootViewStyle style = id == CmdLargeIcons   ? TRootViewStyle::LargeIcons
                                   : id == CmdSmallIcons ? TRootViewStyle::SmallIcons
                                                         : TRootViewStyle::Report;
      ApplyViewStyle(style);
      RegWriteInt(QLRootHKey, QLFolderKey, "ViewStyle", true, static_cast<int>(style));
      UpdateMenuStates();
      return;
    }
    default:
      return;
  }
}

void TTheForm::OpenSelectedBoard() {
  const int row = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
  if (row < 0 || row >= BoardCount || !Browser()) return;
  LPITEMIDLIST id = MakeBoardItemId(row);
  if (!id) return;
  // The browser keeps a copy; it may destroy this view before it returns.
  Browser()->BrowseObject(id, SBSP_SAMEBROWSER | SBSP_RELATIVE);
  FreeItemId(id);
}

void TTheForm::UpdateMenuStates() {
  if (!menu_.Built()) return;
  const bool selected = list_ && ListView_GetNextItem(list_, -1, LVNI_SELECTED) >= 0;
  if (filePopup_) EnableMenuItem(filePopup_, 0, MF_BYPOSITION | (selected ? MF_ENABLED : MF_GRAYED));
  if (viewPopup_) {
    const DWORD type = GetWindowLongA(list_, GWL_STYLE) & LVS_TYPEMASK;
    const UINT mark = type == LVS_ICON ? 0 : type == LVS_SMALLICON ? 1 : 2;
    CheckMenuRadioItem(viewPopup_, 0, 2, mark, MF_BYPOSITION);
  }
}

HRESULT CreateTheView(REFIID riid, void **ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  TTheView *view = new (std::nothrow) TTheView();
  if (!view) return E_OUTOFMEMORY;
  const HRESULT hr = view->QueryInterface(riid, ppv);
  view->Release();
  return hr;
}
