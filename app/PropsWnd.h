// TPropsWnd: the modeless options dialog. One exists at a time; it edits the option variables,
// and Apply and Ok store and apply them at once.
#pragma once
#include <windows.h>

#include "common/QLWindow.h"

inline constexpr char PropsWndClassName[] = "TPropsWnd";
inline constexpr int PropsPageCount = 5;
inline constexpr int PropsClientWidth = 344;
inline constexpr int PropsClientHeight = 293;
// F1 asks the application's help for this context.
inline constexpr DWORD PropsHelpContext = 1;

class TPropsWnd {
 public:
  TPropsWnd(const TPropsWnd &) = delete;
  TPropsWnd &operator=(const TPropsWnd &) = delete;

  // Creates the dialog hidden (nullptr on failure); it frees itself when its window goes.
  static TPropsWnd *Create();
  HWND Handle() const { return hwnd_; }
  HWND Page(int index) const;
  int CurrentPage() const;
  void SelectPage(int index);
  // A control of the dialog or of any page, by id.
  HWND Control(int id) const;

  // Loading the controls from the option variables, and storing them back with apply.
  void LoadControls();
  void StoreControls();

  void Clicked_OkBttn();
  void Clicked_CancelBttn();
  void Clicked_ApplyBttn();

 private:
  TPropsWnd() = default;
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // True when the message was handled.
  bool Dispatch(TMessage &msg);
  void OnCreate();
  void OnShow();
  void OnClose();
  void OnDestroy();
  void OnHelp(TMessage &msg);
  void WMCommand(TMessage &msg);
  void WMNotify(TMessage &msg);
  void LayOut();
  void CreatePages();

  bool Checked(int id) const;
  void Check(int id, bool on);
  int UpDownPosition(int id) const;
  void SetUpDownPosition(int id, int position);

  HWND hwnd_ = nullptr;
  HWND pages_[PropsPageCount] = {};
};

// The process-wide dialog; nullptr when none is open.
extern TPropsWnd *PropsWnd;

// Creates the dialog if none exists, selects the page, shows it and brings it to the front.
void OpenOptionsDialog(int page);
// Closes (and so frees) the dialog without storing.
void CloseOptionsDialog();
// For the message loop: Ctrl+Tab and the dialog keys of the options dialog. True when the
// message was handled and must not be dispatched again.
bool OptionsDialogMessage(MSG &msg);
