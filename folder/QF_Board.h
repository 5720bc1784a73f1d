// The board form's entry point: the board view shows it in the browser's window.
#pragma once
#include "folder/QFViews.h"

class TQuillBoard final : public TViewForm {
 public:
  TQuillBoard(int boardIndex, IShellBrowser *browser)
      : TViewForm(browser), boardIndex_(boardIndex) {}
  bool Create(HWND parent) override;
  int BoardIndex() const { return boardIndex_; }

 private:
  int boardIndex_;
};
