// Putting a view's commands into the browser's menu bar, and giving the browser's pop-ups back.
#pragma once
#include <windows.h>
#include <shlobj.h>

#include <functional>
#include <vector>

// One item of a view's source pop-up; "-" is a separator.
struct TViewMenuItem {
  const char *Caption;
  bool Radio;
};

class TMergedMenu {
 public:
  TMergedMenu() = default;
  ~TMergedMenu() { Teardown(); }
  TMergedMenu(const TMergedMenu &) = delete;
  TMergedMenu &operator=(const TMergedMenu &) = delete;

  HMENU Bar() const { return bar_; }
  bool Built() const { return handed_; }

  // The browser's pop-up with this FCIDM_MENU_* id, else the one at this position; null if none.
  HMENU BrowserPopup(UINT fcidm, int position) const;
  // Takes a browser pop-up out of the bar without destroying it (it stays the browser's).
  void RemoveBrowserPopup(UINT fcidm, int position);
  // Inserts the items at positions 0.. of the shell pop-up with ids first + i (separators too).
  void CopyMenuIntoShellMenu(HMENU shellPopup, const TViewMenuItem *items, int count, UINT firstId);
  // A pop-up of the view's own at a position of the bar (destroyed at teardown).
  HMENU InsertOwnPopup(int position, const char *caption);

  // Hands the bar back to the browser's own, deletes our items from its pop-ups, returns them to it
  // with RemoveMenusSB and destroys the bar; safe to call twice.
  void Teardown();

 private:
  friend bool MergeBrowserMenus(TMergedMenu &, IShellBrowser *, HWND,
                                const std::function<void(TMergedMenu &)> &);
  IShellBrowser *browser_ = nullptr;  // borrowed: the form holds the reference
  HMENU bar_ = nullptr;
  bool handed_ = false;
  struct Inserted {
    HMENU popup;
    UINT id;
  };
  std::vector<Inserted> inserted_;
  std::vector<HMENU> ownPopups_;
};

// Builds the merged bar once: an empty bar filled by the browser (InsertMenusSB), the view's
// items put in by `fill`, then handed to the browser (SetMenuSB) with `form` receiving the
// commands. A browser that cannot merge (its methods fail) gets no merged menu and no error:
// false then, and nothing is kept.
bool MergeBrowserMenus(TMergedMenu &menu, IShellBrowser *browser, HWND form,
                       const std::function<void(TMergedMenu &)> &fill);
