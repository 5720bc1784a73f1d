// The root view's form: the boards as a list, its commands in the browser's File and View menus.
#pragma once
#include "folder/QFViews.h"

// Command identifiers of the root view (first identifier + position in its source pop-up).
inline constexpr UINT CmdOpenBoard = 0;
inline constexpr UINT CmdLargeIcons = 200;
inline constexpr UINT CmdSmallIcons = 201;
inline constexpr UINT CmdTable = 202;

// The stored "ViewStyle" encoding.
enum class TRootViewStyle : int { LargeIcons = 0, SmallIcons = 1, List = 2, Report = 3 };
TRootViewStyle ReadRootViewStyle();

class TTheForm final : public TViewForm {
 public:
  explicit TTheForm(IShellBrowser *browser) : TViewForm(browser) {}
  bool Create(HWND parent) override;
  HWND BoardsList() const { return list_; }

 protected:
  void HandleMessage(TMessage &msg) override;
  void WMInitBrowserControls_(TMessage &msg) override;

 private:
  void ExecuteCommand(UINT id);
  void OpenSelectedBoard();
  void ApplyViewStyle(TRootViewStyle style);
  void UpdateMenuStates();

  HWND list_ = nullptr;
  HMENU filePopup_ = nullptr;
  HMENU viewPopup_ = nullptr;
};
