/*
 * Builds a menu bar shared with an IShellBrowser and undoes it afterwards. MergeBrowserMenus
 * creates an empty bar, lets the browser fill it with InsertMenusSB, runs the caller's fill step
 * and hands the bar over with SetMenuSB. The fill step works through BrowserPopup,
 * RemoveBrowserPopup, CopyMenuIntoShellMenu and InsertOwnPopup, and the last two record what they
 * add in inserted_ and ownPopups_. Teardown reads those records to take everything back out in
 * reverse before it destroys the bar. A non-null bar_ means a merge has run, and handed_ means
 * SetMenuSB succeeded.
 */
#include "folder/QFMenus.h"

#include <cstring>

// Any top-level item whose id is fcidm and that has a submenu wins; the position is tried only
// when no id matches, and a position outside 0..count-1 (say 5 with 3 items) yields null.
HMENU TMergedMenu::BrowserPopup(UINT fcidm, int position) const {
  if (!bar_) return nullptr;
  const int count = GetMenuItemCount(bar_);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    if (GetMenuItemInfoA(bar_, i, TRUE, &info) && info.wID == fcidm && info.hSubMenu)
      return info.hSubMenu;
  }
  // A browser without the usual ids: the pop-up at the usual position, if there is one.
  return position >= 0 && position < count ? GetSubMenu(bar_, position) : nullptr;
}

// The pop-up's position is found again by comparing submenu handles, and RemoveMenu only detaches
// it, so the browser can still use the pop-up.
void TMergedMenu::RemoveBrowserPopup(UINT fcidm, int position) {
  HMENU popup = BrowserPopup(fcidm, position);
  if (!popup) return;
  const int count = GetMenuItemCount(bar_);
  for (int i = 0; i < count; ++i) {
    if (GetSubMenu(bar_, i) == popup) {
      RemoveMenu(bar_, i, MF_BYPOSITION);
      return;
    }
  }
}

// Item i goes to position i, so the items appear in order at the top, ahead of the browser's own.
// With firstId 100 and three items the ids are 100, 101 and 102; separators get ids too, so
// Teardown can find them.
void TMergedMenu::CopyMenuIntoShellMenu(HMENU shellPopup, const TViewMenuItem *items, int count,
                                        UINT firstId) {
  if (!shellPopup) return;
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE;
    info.wID = firstId + i;
    // Caption must not be null: strcmp reads it.
    if (std::strcmp(items[i].Caption, "-") == 0) {
      info.fType = MFT_SEPARATOR;
    } else {
      info.fMask |= MIIM_STRING;
      info.fType = MFT_STRING | (items[i].Radio ? MFT_RADIOCHECK : 0);
      info.dwTypeData = const_cast<char *>(items[i].Caption);
    }
    // Only items that were actually inserted are recorded, so Teardown looks only for items that
    // exist.
    if (InsertMenuItemA(shellPopup, i, TRUE, &info)) inserted_.push_back({shellPopup, info.wID});
  }
}

HMENU TMergedMenu::InsertOwnPopup(int position, const char *caption) {
  if (!bar_) return nullptr;
  HMENU popup = CreatePopupMenu();
  if (!popup) return nullptr;
  // If the insert fails, the new pop-up is destroyed at once. On success it is kept in ownPopups_
  // so that Teardown can remove and destroy it.
  if (!InsertMenuA(bar_, position, MF_BYPOSITION | MF_POPUP | MF_STRING,
                   reinterpret_cast<UINT_PTR>(popup), caption)) {
    DestroyMenu(popup);
    return nullptr;
  }
  ownPopups_.push_back(popup);
  return popup;
}

// A null bar_ returns at once, so a second call does nothing.
void TMergedMenu::Teardown() {
  if (!bar_) return;
  // SetMenuSB(null) is only undone after a successful hand-over, and the browser is back on its
  // own menu before its pop-ups change.
  if (handed_ && browser_) browser_->SetMenuSB(nullptr, nullptr, nullptr);
  handed_ = false;
  // Our items leave the browser's pop-ups; separators are found by their ids too.
  for (auto it = inserted_.rbegin(); it != inserted_.rend(); ++it) {
    const int count = GetMenuItemCount(it->popup);
    for (int i = 0; i < count; ++i) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_ID | MIIM_SUBMENU;
      // Both the id and the absence of a submenu must match, so a browser pop-up that shares the
      // id stays. Only the first matching item per record is deleted.
      if (GetMenuItemInfoA(it->popup, i, TRUE, &info) && info.wID == it->id && !info.hSubMenu) {
        DeleteMenu(it->popup, i, MF_BYPOSITION);
        break;
      }
    }
  }
  inserted_.clear();
  for (HMENU popup : ownPopups_) {
    const int count = GetMenuItemCount(bar_);
    for (int i = 0; i < count; ++i) {
      if (GetSubMenu(bar_, i) == popup) {
        RemoveMenu(bar_, i, MF_BYPOSITION);
        break;
      }
    }
    DestroyMenu(popup);
  }
  ownPopups_.clear();
  // The browser takes its pop-ups out of the bar before we destroy it.
  if (browser_) browser_->RemoveMenusSB(bar_);
  DestroyMenu(bar_);
  bar_ = nullptr;
  browser_ = nullptr;
}

bool MergeBrowserMenus(TMergedMenu &menu, IShellBrowser *browser, HWND form,
                       const std::function<void(TMergedMenu &)> &fill) {
  // A bar that already exists means a merge already ran: its result is returned and nothing is
  // built again.
  if (menu.bar_ || !browser) return menu.handed_;
  menu.bar_ = CreateMenu();
  if (!menu.bar_) return false;
  menu.browser_ = browser;
  OLEMENUGROUPWIDTHS widths{};
  if (FAILED(browser->InsertMenusSB(menu.bar_, &widths))) {
    // Nothing was put in; nothing to give back.
    DestroyMenu(menu.bar_);
    menu.bar_ = nullptr;
    menu.browser_ = nullptr;
    return false;
  }
  // fill sees the browser's pop-ups already in the bar. Anything it records is undone by Teardown
  // if the hand-over fails.
  fill(menu);
  if (FAILED(browser->SetMenuSB(menu.bar_, nullptr, form))) {
    // handed_ is still false here, so Teardown skips SetMenuSB(null) but removes our items and
    // pop-ups, returns the browser's pop-ups and destroys the bar.
    menu.Teardown();
    return false;
  }
  menu.handed_ = true;
  return true;
}
