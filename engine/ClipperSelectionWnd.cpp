// Keystroke selection in the clips window: the keyboard monitor's keystrokes, the activation
// timer, and the pop-up that shows the selected clip or notes page.
#include <windows.h>

#include "pictures/intheair.h"
#include "settings/props.h"
#include "common/OwnClipboardWrites.h"
#include "engine/ClipperEngine.h"
#include "engine/ClipperSelection.h"
#include "engine/ClipperWnd.h"
#include "engine/imgmngr_clips.h"

using namespace selection;

namespace {

// Background of clip pictures in the pop-up (0x00BBGGRR).
constexpr COLORREF PictureBackground = 0xE0F0F0;

// The answer to the keystroke being handled, given as soon as it is known. The hook in the typing
// program waits for it and lets the key through when it comes too late: a swallowed Enter must
// never wait for the pop-up to be drawn or for the viewers to be told.
struct TPendingAnswer {
  bool Pending = false;
  LRESULT Value = 0;
};
TPendingAnswer g_answer;

void AnswerKeystroke() {
  if (!g_answer.Pending) return;
  g_answer.Pending = false;
  if (InSendMessage()) ReplyMessage(g_answer.Value);
}

void OnActivationTimer(void *context) {
  TClipperWnd *self = static_cast<TClipperWnd *>(context);
  try {
    ThreadTimers::Stop(self->ActivationTimer);
    if (self->KeyHeld && !clipper::SelectionActive) self->StartSelection();
  } catch (...) {
  }
}

uint32_t PageCount() {
  const TSelectionPages *pages = SelectionPages();
  return pages ? pages->PageCount() : 0;
}

// The pop-up also carries its texts as its window text, for screen readers and for tests.
void ShowSelectionPopup(int x, int y, const ImageSurface *image, const std::string &text,
                        const char *title, const char *footer, int flags) {
  ShowPopup(x, y, image, text, title, footer, 0, flags);
  if (HWND popup = PopupWindow()) {
    const std::string name = (title ? std::string(title) + "\n" : std::string()) + text;
    SetWindowTextA(popup, name.c_str());
  }
}

bool PutPageTextOnClipboard(const std::string &text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
  if (!block) return false;
  if (void *p = GlobalLock(block)) {
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
  }
  // No owner window: the engine captures the page like any other copy. The notes window must
  // not collect it, though.
  TOwnClipboardWrite own;
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return false;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
  CloseClipboard();
  return true;
}

}  // namespace

void TClipperWnd::WMKeystroke(TMessage &msg) {
  msg.Result = 0;
  const TPendingAnswer outer = g_answer;  // a keystroke may arrive while another is handled
  try {
    const uint32_t vk = static_cast<uint32_t>(msg.WParam);
    const TSelectionState state{KeyHeld, ListenedKey, Armed, clipper::SelectionActive};
    const TKeyDecision decision = DecideKey(state, vk, static_cast<uint32_t>(msg.LParam),
                                            {ListenForShift, ListenForCtrl}, clipper::Paused);
    msg.Result = decision.Result;
    g_answer = {true, decision.Result};
    // A paste key is answered once the item is on the clipboard; every other key at once.
    if (decision.Action != TKeyAction::ActivateForPaste) AnswerKeystroke();
    const uint32_t delay = static_cast<uint32_t>(ClipperActivationDelay > 0 ? ClipperActivationDelay : 0);
    switch (decision.Action) {
      case TKeyAction::None: break;
      case TKeyAction::Arm:
        StartActivationTimer(delay);
        Armed = true;
        KeyHeld = true;
        ListenedKey = vk;
        break;
      case TKeyAction::EndSelection: EndSelection(decision.Rearm); break;
      case TKeyAction::ReleaseModifier:
        EndSelection(false);
        KeyHeld = false;
        break;
      case TKeyAction::PutOff: StartActivationTimer(LongDelay(delay)); break;
      case TKeyAction::Next: Next(); break;
      case TKeyAction::Previous: Previous(); break;
      case TKeyAction::ToggleBrowse: ToggleBrowse(); break;
      case TKeyAction::ActivateAndEnd:
        ActivateCurrent();
        EndSelection(true);
        break;
      case TKeyAction::ActivateForPaste: ActivateCurrent(); break;
    }
    msg.Result = g_answer.Value;  // a paste key is swallowed when its clip could not be put there
    AnswerKeystroke();
  } catch (...) {
  }
  g_answer = outer;
}

void TClipperWnd::StartActivationTimer(uint32_t delayMs) {
  ThreadTimers::Start(ActivationTimer, delayMs, &OnActivationTimer, this);
}

void TClipperWnd::StartSelection() {
  if (clipper::SelectionActive) return;
  ++ActivationCount;
  if (ShowHoldShifTrayIconTip && ActivationCount >= 5) {
    // The user has learnt the trick: the tray tip stops telling it, for good.
    ShowHoldShifTrayIconTip = false;
    SaveShowHoldShiftTip();
    clipper::StateChanged();
  }
  Armed = false;
  Select(0);
  const uint32_t pages = PageCount();
  if (SelectedPage >= pages) SelectedPage = pages ? pages - 1 : 0;
  BrowsePages = false;
  BrowseStack = true;
  clipper::SelectionActive = true;
  ShowCurrent();
}

void TClipperWnd::EndSelection(bool rearm) {
  ThreadTimers::Stop(ActivationTimer);
  if (!clipper::SelectionActive) return;
  clipper::SelectionActive = false;
  HidePopup();
  Armed = KeyHeld && rearm;
  if (Armed) {
    const uint32_t delay = static_cast<uint32_t>(ClipperActivationDelay > 0 ? ClipperActivationDelay : 0);
    StartActivationTimer(LongDelay(delay));
  }
}

void TClipperWnd::ShowCurrent() {
  if (!clipper::SelectionActive) return;
  const int x = GetSystemMetrics(SM_CXSCREEN) * 3 / 4, y = 3;
  const int flags = SelectionPopupFlags(QuickViewPlacement, false);
  if (BrowseStack) {
    if (SelectedClip < Stack.Count())
      ShowClipPopup(SelectedClip, x, y, flags);
    else if (Stack.Count() == 0)
      ShowSelectionPopup(x, y, nullptr, EmptyStackText, nullptr, nullptr, flags);
    return;
  }
  const TSelectionPages *pages = SelectionPages();
  if (!pages || SelectedPage >= pages->PageCount()) {
    // Nothing to show: the clip still on the screen would not be what Insert pastes.
    HidePopup();
    return;
  }
  const std::string caption = PageCaption(pages->Title(), SelectedPage, pages->PageCount());
  ShowSelectionPopup(x, y, nullptr, selection::PageText(pages->PagePreview(SelectedPage, PreviewTextChars)),
                     caption.c_str(), "", flags);
}

void TClipperWnd::MoveTo(uint32_t index) {
  if (BrowseStack) {
    Select(index);  // shows the clip
    return;
  }
  const uint32_t pages = PageCount();
  SelectedPage = index < pages ? index : (pages ? pages - 1 : 0);
  ShowCurrent();
}

void TClipperWnd::Next() {
  const uint32_t count = BrowseStack ? Stack.Count() : PageCount();
  const uint32_t current = BrowseStack ? SelectedClip : SelectedPage;
  if (count < 2) return;
  MoveTo(NextIndex(current, count));
}

void TClipperWnd::Previous() {
  const uint32_t count = BrowseStack ? Stack.Count() : PageCount();
  const uint32_t current = BrowseStack ? SelectedClip : SelectedPage;
  if (count < 2) return;
  MoveTo(PreviousIndex(current, count));
}

void TClipperWnd::ToggleBrowse() {
  BrowseStack = !BrowseStack;
  BrowsePages = !BrowsePages;
  ShowCurrent();
}

void TClipperWnd::ActivateCurrent() {
  if (BrowseStack) {
    bool busy = false;
    const bool put = PutSelectedOnClipboard(&busy);
    if (!put && SelectedClip < Stack.Count()) {
      // Not on the clipboard (short of memory, or held by another program): the paste key must
      // not paste what was there.
      g_answer.Value = 1;
      MessageBeep(MB_OK);
    }
    AnswerKeystroke();  // the application may paste from here on
    if (put)
      RaiseSelected();
    else if (busy)
      RaiseSelectedForLater();
    return;
  }
  const TSelectionPages *pages = SelectionPages();
  if (pages && SelectedPage < pages->PageCount()) PutPageTextOnClipboard(pages->PageText(SelectedPage));
  AnswerKeystroke();
}

void TClipperWnd::ShowClipPopup(uint32_t index, int x, int y, int flags) {
  const TMultyClip *clip = Stack.Clip(index);
  if (!clip) return;
  std::string text;
  if (clipper::CurrentProfile.TextPreviewFirst && !clip->SpacesOnly && (clip->Kinds & KindText))
    text = ClipText(index);
  SurfacePtr picture;
  if (text.empty() && (clip->Kinds & KindPicture)) {
    TPreviewFacts facts;
    picture = BuildPreview(Stack, index, TPreviewMode::Box, &facts, PictureBackground);
    text = picture ? PreviewPopupText(facts, *picture) : std::string(imgcore::InvalidImageText);
  }
  if (text.empty()) text = ClipText(index);
  const std::string caption = ClipCaption(index);
  ShowSelectionPopup(x, y, picture.get(), text, caption.c_str(), "",
                     flags | (picture ? PopupImageAbove : 0));
}

std::string TClipperWnd::ClipCaption(uint32_t index) const {
  const TMultyClip *clip = Stack.Clip(index);
  return clip ? ClipCaptionOf(*clip, index, Stack.Count()) : std::string();
}

std::string TClipperWnd::ClipText(uint32_t index) const {
  const TMultyClip *clip = Stack.Clip(index);
  return clip ? ClipTextOf(*clip) : std::string();
}
