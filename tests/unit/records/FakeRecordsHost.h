// A notes window without a window: an editor's text and modified flag, and counters of what the
// store asked for.
#pragma once
#include <string>
#include <string_view>

#include "notes/RecordsStore.h"

namespace recordstest {

class FakeRecordsHost : public TRecordsHost {
 public:
  std::string editorText;
  bool editorModified = false;
  int refreshControls = 0, refreshRecordButtons = 0, autoPasteOff = 0, shownInFront = 0;
  int limitMessages = 0, armed = 0;
  int lockSeenBySetText = -1;  // the store's ChangeLock when it last set the editor's text
  const TRecordsStore *store = nullptr;

  // The user types into the editor.
  void Type(std::string_view text) {
    editorText = text;
    editorModified = true;
  }

  std::string GetEditorText() override { return editorText; }
  void SetEditorText(std::string_view text) override {
    editorText = text;
    editorModified = false;  // setting the text of an edit control resets its flag
    if (store) lockSeenBySetText = store->ChangeLock();
  }
  bool GetEditorModified() override { return editorModified; }
  void SetEditorModified(bool modified) override { editorModified = modified; }
  void RefreshControls() override { ++refreshControls; }
  void RefreshRecordButtons() override { ++refreshRecordButtons; }
  void AutoPasteOff() override { ++autoPasteOff; }
  void ShowInFront() override { ++shownInFront; }
  void ShowLimitMessage() override { ++limitMessages; }
  void ArmSaveTimer() override { ++armed; }
};

}  // namespace recordstest
