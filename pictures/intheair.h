// The pop-up message window: one borderless, topmost, shaped window that shows short messages and
// clip previews without ever taking the keyboard focus from the program being typed in.
#pragma once
#include <windows.h>

#include <string>

#include "common/QLWindow.h"
#include "pictures/imgmngr.h"

// Message kinds, chosen by a prefix of the body text.
enum TPopupKind { PopupPlain = 0, PopupInfo = 1, PopupText = 2, PopupClip = 3, PopupError = 4 };

// Show flags.
inline constexpr int PopupNearPoint = 1;
inline constexpr int PopupTopLeft = 2;
inline constexpr int PopupBottomLeft = 4;
inline constexpr int PopupTopRight = 8;
inline constexpr int PopupBottomRight = 16;
inline constexpr int PopupNoUnroll = 32;
inline constexpr int PopupStayOnMouse = 64;
inline constexpr int PopupByHint = 128;
inline constexpr int PopupImageAbove = 256;

inline constexpr int PopupColourCount = 15;

int HintKindOf(const std::string &text);
std::string StripHintKind(const std::string &text);
// The colour (0x00BBGGRR) at index 0..14 of a kind's table; valid once InitPopupColours ran.
COLORREF PopupColour(int kind, int index);

void InitPopupColours();
void DonePopup();
// image may be nullptr; title and footer may be nullptr. durationMs -1 automatic, 0 no hide timer.
void ShowPopup(int x, int y, const ImageSurface *image, const std::string &text, const char *title,
               const char *footer, int durationMs, int flags);
void HidePopup();
bool PopupIsVisible();
bool PopupShownByHint();

// What the last ShowPopup laid out, for callers that place other windows and for tests.
struct TPopupLayout {
  int Kind = 0;
  int Background = 0;
  int MaxTextWidth = 0;
  int TitleWidth = 0, TitleHeight = 0;
  int FooterWidth = 0, FooterHeight = 0;
  int BodyWidth = 0, BodyHeight = 0;
  int Width = 0, Height = 0;
  int X = 0, Y = 0;
  std::string Body;   // the laid-out body text
  int HideDelayMs = 0;  // 0: no hide timer
  bool Unrolling = false;
};
const TPopupLayout &LastPopupLayout();
HWND PopupWindow();
// Rows of the window's shape revealed so far.
int PopupRevealedRows();

class TICanFly : public TWindow {
 public:
  TICanFly();
  ~TICanFly() override;

  bool Create(int x, int y, int w, int h);
  void Show(int x, int y, const ImageSurface *image, const std::string &text, const char *title,
            const char *footer, int durationMs, int flags);
  void StopTimers();
  int Flags() const { return flags_; }
  int RevealedRows() const { return revealed_; }
  const TPopupLayout &Layout() const { return layout_; }

 protected:
  void Dispatch(TMessage &msg) override;
  void OnHandleGone() override;

 private:
  void WMEraseBkgnd(TMessage &msg);
  void WMPaint(TMessage &msg);
  void WMMouseActivate(TMessage &msg);
  void WMDestroy(TMessage &msg);

  void DrawFace(const ImageSurface *image, const std::string &title, const std::string &footer,
                bool footerShown);
  void Reveal(int target, bool fresh);
  void PaintFace(HDC dc);
  void MouseCheck();
  static void OnUnrollTimer(void *self);
  static void OnMouseTimer(void *self);
  static void OnHideTimer(void *self);

  UINT_PTR hideTimer_ = 0;
  int flags_ = 0;
  int kind_ = 0;
  int background_ = 1;
  SurfacePtr face_;
  UINT_PTR unrollTimer_ = 0;
  int busy_ = 0;
  int unrollStep_ = 0;
  int revealed_ = 0;
  UINT_PTR mouseTimer_ = 0;
  POINT cursorAtShow_{};

  HFONT font_ = nullptr;
  COLORREF colours_[PopupColourCount]{};
  TPopupLayout layout_;
  TMaskBits maskBits_;
  HRGN shown_ = nullptr;  // our copy of the region given to the window
};
