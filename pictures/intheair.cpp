/*
 * Runs a single pop-up message window through file-level globals: the font and pictures are
 * created on first use, the per-kind colour tables by InitPopupColours, and DonePopup frees them
 * all. ShowPopup creates the TICanFly object on demand and calls Show. Show lays out the title,
 * body, footer and image, places the window, draws a face plus a mask, and uncovers the window's
 * shape a few rows at a time through a growing region. Up to three thread timers run per show: one
 * unrolls the shape, one hides the pop-up when the cursor moves or a button is held, and one hides
 * it after a delay.
 */
#include "pictures/intheair.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "settings/props.h"

namespace {

constexpr char PopupClassName[] = "TICanFly";
// Rows uncovered at once when a show unrolls; the rest follow RevealRowsPerTick at a time, every
// TickMs.
constexpr int RevealFirstRows = 60;
constexpr int RevealRowsPerTick = 20;
constexpr UINT TickMs = 50;
constexpr int BodyTop = 10;  // rows above belong to the decoration

// Every public call does nothing until InitPopupColours has set this, and DonePopup clears it
// again.
bool g_initialised = false;
COLORREF g_colours[5][PopupColourCount]{};
std::unique_ptr<TICanFly> g_popup;
HFONT g_font = nullptr;
TPopupLayout g_lastLayout;
// The decoration and the kind icons, loaded once: the pop-up is shown at every selection step.
SurfacePtr g_pictures[6];
// A picture is loaded at most once per tried flag, so a missing resource is not looked up again at
// every show.
bool g_pictureTried[6] = {};

// Prefix is the start of the body text that selects the kind, Icon is a resource name, and Body
// becomes entry 2 of the kind's colour table, which is the body text colour.
struct TKindInfo {
  const char *Prefix;
  const char *Icon;
  COLORREF Body;
};
const TKindInfo Kinds[5] = {
    {"", nullptr, RGB(64, 64, 64)},
    {"[Info]", "MsgIcon_Info", RGB(0, 0, 128)},
    {"[Text]", "MsgIcon_Text", RGB(32, 32, 32)},
    {"[Clip]", "MsgIcon_Clip", RGB(32, 32, 32)},
    {"[Error]", "MsgIcon_Error", RGB(64, 0, 0)},
};

HFONT PopupFont() {
  if (!g_font) {
    // The system's own character set: clip text is ANSI in the system code page.
    g_font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, "Verdana");
  }
  return g_font;
}

// Index 0 is the decoration, 1..4 the icons of the kinds.
const ImageSurface *Picture(int index) {
  // The decoration is keyed on black; each icon is keyed on its corner pixel. A failed load is
  // remembered as nullptr.
  if (!g_pictureTried[index]) {
    g_pictureTried[index] = true;
    g_pictures[index] = index == 0 ? CreateSurfaceFromResource("PreviewDecor_Top", SurfaceKeyBlack)
                                   : CreateSurfaceFromResource(Kinds[index].Icon, SurfaceKeyCorner);
  }
  return g_pictures[index].get();
}

// Clearing the tried flags makes the next use load each picture again.
void FreePictures() {
  for (int i = 0; i < 6; ++i) {
    g_pictures[i].reset();
    g_pictureTried[i] = false;
  }
}

// Converts the font's 11-pixel height into points at the screen's vertical DPI. At 96 dpi,
// MulDiv(-11, 72, 96) rounds -8.25 to -8, giving 8; at 120 dpi it gives 7. A DPI of 0 falls back
// to 96.
int FontPoints() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return std::abs(MulDiv(-11, 72, dpi > 0 ? dpi : 96));
}

// What the layout decided, with the texts as they will be drawn.
struct TLaidOut {
  TPopupLayout L;
  std::string Title, Footer;
  bool FooterShown = false;
};

TLaidOut LayOut(const ImageSurface *image, const std::string &text, const char *title,
                const char *footer, int flags, int background) {
  TLaidOut o;
  TPopupLayout &L = o.L;
  HFONT font = PopupFont();
  L.Kind = HintKindOf(text);
  L.Body = StripHintKind(text);
  L.Background = background;
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const int imageW = image ? image->Width : 0, imageH = image ? image->Height : 0;

  // The widest line allowed is 48 times the point size, but no more than two thirds of the screen.
  // At 8 points on a 1024-pixel screen this is min(384, 682) = 384, widened to the image's width
  // if the image is wider.
  int M = std::min(FontPoints() * 48, screenW * 2 / 3);
  if (image && M < imageW) M = imageW;
  L.MaxTextWidth = M;

  o.Title = title ? title : "";
  L.TitleWidth = WrapTextToWidth(o.Title, font, M) + 32;  // room for the icon
  L.TitleHeight = FitTextToHeight(o.Title, font, 32, false) + 5;
  // Background 2 never shows a footer, so FooterHeight stays 0 and adds nothing below.
  o.FooterShown = background != 2 && footer != nullptr;
  if (o.FooterShown) {
    o.Footer = footer;
    L.FooterWidth = WrapTextToWidth(o.Footer, font, M);
    L.FooterHeight = FitTextToHeight(o.Footer, font, 64, false) + 4;
  }
  L.BodyWidth = WrapTextToWidth(L.Body, font, M);
  // The body may take at most four fifths of the screen height, minus the title and footer
  // heights.
  L.BodyHeight = FitTextToHeight(L.Body, font, screenH * 4 / 5 - L.TitleHeight - L.FooterHeight, true);

  const int CW = std::max(imageW, L.BodyWidth);
  // With PopupImageAbove the image and body are stacked; otherwise they overlap, so the taller one
  // counts.
  const int CH = (flags & PopupImageAbove) ? L.BodyHeight + imageH : std::max(L.BodyHeight, imageH);
  // Allows 14 pixels of side margins, with a minimum width of 180; a 300-pixel body without an
  // image gives 314.
  L.Width = std::max({180, L.TitleWidth + 14, L.FooterWidth + 14, CW + 14});
  // Adds 29 fixed pixels of spacing plus the title and footer heights, with a minimum of 80. For
  // example, content 50, title 20 and no footer give 99.
  L.Height = std::max(80, CH + 10 + 12 + 7 + L.TitleHeight + L.FooterHeight);
  return o;
}

// Near a point, the pop-up goes right of the cursor and flips to the left when it would run off
// the screen. With a 1024-wide screen, W 300, px 900 and a 32-pixel cursor, x becomes 932, which
// overflows, so x becomes 568. The corner flags keep a 3-pixel margin, and the final clamps keep
// any placement on screen.
POINT Place(int x, int y, int W, int H, int flags) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const int cursorW = GetSystemMetrics(SM_CXCURSOR), cursorH = GetSystemMetrics(SM_CYCURSOR);
  if (flags & PopupNearPoint) {
    const int px = x, py = y;
    x = px + cursorW;
    if (x + W > screenW) {
      x = px - W - cursorW;
      if (x < 0) x = screenW - W;
    }
    y = py - cursorH / 2;
  } else if (flags & PopupTopLeft) {
    x = 3;
    y = 3;
  } else if (flags & PopupBottomLeft) {
    x = 3;
    y = screenH - H - 3;
  } else if (flags & PopupTopRight) {
    x = screenW - W - 3;
    y = 3;
  } else if (flags & PopupBottomRight) {
    x = screenW - W - 3;
    y = screenH - H - 3;
  }
  if (x + W > screenW - 3) x = screenW - W - 3;
  if (x < 0) x = 0;
  if (y + H > screenH - 3) y = screenH - H - 3;
  if (y < 0) y = 0;
  return POINT{x, y};
}

}  // namespace

// The loop starts at 1 because the empty prefix of kind 0 would match every text. Matching is
// case-sensitive, and the first prefix that matches wins, so "[Info]hi" gives 1.
int HintKindOf(const std::string &text) {
  for (int k = 1; k <= 4; ++k)
    if (text.compare(0, std::char_traits<char>::length(Kinds[k].Prefix), Kinds[k].Prefix) == 0) return k;
  return PopupPlain;
}

std::string StripHintKind(const std::string &text) {
  const int k = HintKindOf(text);
  // Only a recognised prefix is removed; for a plain text the whole text is returned.
  return k ? text.substr(std::char_traits<char>::length(Kinds[k].Prefix)) : text;
}

COLORREF PopupColour(int kind, int index) {
  // Out-of-range arguments give 0, which is black.
  if (kind < 0 || kind > 4 || index < 0 || index >= PopupColourCount) return 0;
  return g_colours[kind][index];
}

void InitPopupColours() {
  if (g_initialised) return;
  // The kind tables differ only in entry 2, the body text colour taken from Kinds.
  for (int k = 0; k <= 4; ++k) {
    const COLORREF table[PopupColourCount] = {
        RGB(128, 96, 144), RGB(240, 240, 224), Kinds[k].Body,      RGB(255, 255, 255),
        RGB(208, 208, 208), RGB(224, 224, 255), RGB(208, 208, 248), RGB(64, 64, 64),
        RGB(255, 255, 255), RGB(208, 208, 208), RGB(224, 224, 255), RGB(208, 208, 248),
        RGB(64, 64, 64),    RGB(255, 255, 255), RGB(208, 208, 208)};
    std::copy(std::begin(table), std::end(table), g_colours[k]);
  }
  g_initialised = true;
}

// The pop-up is hidden while the font and pictures still exist; after this, ShowPopup is ignored
// until InitPopupColours runs again.
void DonePopup() {
  if (!g_initialised) return;
  HidePopup();
  g_initialised = false;
  if (g_font) {
    DeleteObject(g_font);
    g_font = nullptr;
  }
  FreePictures();
}

void ShowPopup(int x, int y, const ImageSurface *image, const std::string &text, const char *title,
               const char *footer, int durationMs, int flags) {
  if (!g_initialised) return;
  // The window itself is created by the first Show, once its place and size are known.
  if (!g_popup) g_popup = std::make_unique<TICanFly>();
  g_popup->Show(x, y, image, text, title, footer, durationMs, flags);
}

void HidePopup() {
  if (!g_initialised || !g_popup) return;
  // Forget the window first: its destruction may run while a timer of it is being handled.
  std::unique_ptr<TICanFly> popup = std::move(g_popup);
  // The timers are stopped before the window is destroyed, so no callback runs on a window that is
  // being torn down.
  popup->StopTimers();
  popup->DestroyWnd();
}

bool PopupIsVisible() {
  return g_initialised && g_popup && g_popup->Handle() && IsWindowVisible(g_popup->Handle());
}

bool PopupShownByHint() { return PopupIsVisible() && (g_popup->Flags() & PopupByHint); }

const TPopupLayout &LastPopupLayout() { return g_lastLayout; }

HWND PopupWindow() { return g_popup ? g_popup->Handle() : nullptr; }

int PopupRevealedRows() { return g_popup ? g_popup->RevealedRows() : 0; }

// ---- the window ----

TICanFly::TICanFly() = default;

TICanFly::~TICanFly() {
  StopTimers();
  DestroyWnd();
  // shown_ is this object's copy of the region; the window deletes its own copy.
  if (shown_) DeleteObject(shown_);
}

bool TICanFly::Create(int x, int y, int w, int h) {
  if (!CreateWnd(PopupClassName, "", WS_POPUP,
                 WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, x, y, w, h))
    return false;
  // This 1x1 face is only a placeholder; Show replaces it with a full-size one.
  face_ = CreateSurface(1, 1, SurfaceOpaque);
  return face_ != nullptr;
}

void TICanFly::StopTimers() {
  ThreadTimers::Stop(hideTimer_);
  ThreadTimers::Stop(unrollTimer_);
  ThreadTimers::Stop(mouseTimer_);
}

void TICanFly::Show(int x, int y, const ImageSurface *image, const std::string &text,
                    const char *title, const char *footer, int durationMs, int flags) {
  // The cursor position is recorded so that MouseCheck can measure how far it has moved since this
  // show.
  GetCursorPos(&cursorAtShow_);
  flags_ = flags;
  // Any setting outside 0..2 falls back to background 1.
  background_ = (QuickViewBackground >= 0 && QuickViewBackground <= 2) ? QuickViewBackground : 1;
  // A pop-up that is already visible is redrawn whole instead of unrolling again.
  const bool noUnroll = (flags & PopupNoUnroll) || (Handle() && IsWindowVisible(Handle()));

  TLaidOut o = LayOut(image, text, title, footer, flags, background_);
  TPopupLayout &L = o.L;
  kind_ = L.Kind;
  // The kind's colours are snapshotted so that DrawFace reads only this object's table.
  std::copy(g_colours[kind_], g_colours[kind_] + PopupColourCount, colours_);
  layout_ = L;

  // With no image and a blank body there is nothing to show, so the layout is still published and
  // the pop-up is removed.
  if (!image && imgcore::IsBlankText(L.Body)) {
    g_lastLayout = layout_;
    HidePopup();  // destroys this window: nothing of it may be touched after
    return;
  }

  const int W = L.Width, H = L.Height;
  const POINT at = Place(x, y, W, H, flags);
  if (!Handle() && !Create(at.x, at.y, W, H)) return;
  face_ = CreateSurface(W, H, SurfaceOpaque);
  if (!face_) return;
  // The mask starts cleared, so only what DrawFace puts into it becomes part of the window's
  // shape.
  ClearMask(*face_);
  DrawFace(image, o.Title, o.Footer, o.FooterShown);

  layout_.X = at.x;
  layout_.Y = at.y;
  layout_.Unrolling = !noUnroll;

  // While busy_ is nonzero the paint handlers draw nothing, so the region and position change
  // without flicker; the face is painted explicitly below.
  ++busy_;
  HWND hwnd = Handle();
  // Other programs (and the tests) read what the pop-up says from its window text.
  const std::string said = title && *title ? std::string(title) + "\r\n" + text : text;
  SetWindowTextA(hwnd, said.c_str());
  const bool visible = IsWindowVisible(hwnd);
  // A fresh reveal restarts the region from nothing and uncovers either the whole height or the
  // first 60 rows.
  Reveal(noUnroll ? H : RevealFirstRows, true);
  if (visible)
    SetWindowPos(hwnd, nullptr, at.x, at.y, W, H, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOCOPYBITS);
  else
    SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, W, H, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  HDC dc = GetDC(hwnd);
  PaintFace(dc);
  ReleaseDC(hwnd, dc);
  --busy_;

  // The previous show's timers are stopped first, so that a repeated Show never leaves two copies
  // of a timer running.
  StopTimers();
  const int64_t hide = imgcore::PopupHideDelayMs(durationMs, L.Body.size(), QVTimeMultiplier);
  // The delay is capped at the int maximum; zero or a negative value starts no hide timer.
  layout_.HideDelayMs = hide > 0 ? static_cast<int>(std::min<int64_t>(hide, 0x7FFFFFFF)) : 0;
  if (!(flags & PopupStayOnMouse)) ThreadTimers::Start(mouseTimer_, TickMs, &OnMouseTimer, this);
  // The unroll timer is needed only while rows remain covered.
  if (H > revealed_) ThreadTimers::Start(unrollTimer_, TickMs, &OnUnrollTimer, this);
  if (layout_.HideDelayMs > 0)
    ThreadTimers::Start(hideTimer_, static_cast<UINT>(layout_.HideDelayMs), &OnHideTimer, this);
  g_lastLayout = layout_;
}

void TICanFly::DrawFace(const ImageSurface *image, const std::string &title,
                        const std::string &footer, bool footerShown) {
  const TPopupLayout &L = layout_;
  const int W = L.Width, H = L.Height, TH = L.TitleHeight, FH = L.FooterHeight;
  HDC face = face_->Context, mask = face_->MaskContext;
  const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  HFONT font = PopupFont();

  // Backgrounds 0 and 1 draw an opaque body with a title band, a two-row separator, an optional
  // footer band and a frame. Background 2 draws no body, so only the pictures, image and texts
  // enter the mask.
  if (background_ == 0 || background_ == 1) {
    FillBox(mask, 0, BodyTop, W - 1, H - 1, white);
    FillBox(face, 0, BodyTop, W - 1, H - 1, colours_[1]);
    FillBox(face, 0, BodyTop, W - 1, TH + 7, colours_[5]);
    FillBox(face, 0, TH + 8, W - 1, TH + 9, colours_[6]);
    if (footerShown) {
      FillBox(face, 0, H - FH + 2, W - 1, H - 1, colours_[10]);
      FillBox(face, 0, H - FH, W - 1, H - FH + 1, colours_[11]);
    }
    DrawFrame(face, 0, BodyTop, W - 1, H - 1, colours_[0], 1);
    if (background_ == 0) {
      // Every second row inside the border becomes see-through (a line leaves out its end).
      for (int row = TH + 10; row < H - 1; row += 2) DrawLine(mask, 1, row, W - 1, row, black, 1);
    }
  }

  if (const ImageSurface *decor = Picture(0)) {
    const int dx = W - decor->Width;
    // The decoration's mask is copied into the top-right corner, while the icon's mask is ORed in,
    // so the decoration stays visible around the icon.
    BitBlt(mask, dx, 0, decor->Width, decor->Height, decor->MaskContext, 0, 0, SRCCOPY);
    DrawSurface(*decor, face, dx, 0);
  }
  if (Kinds[kind_].Icon) {
    if (const ImageSurface *icon = Picture(kind_)) {
      const int ix = W - icon->Width - 5;
      BitBlt(mask, ix, 0, icon->Width, icon->Height, icon->MaskContext, 0, 0, SRCPAINT);
      DrawSurface(*icon, face, ix, 0);
    }
  }

  int imageH = 0;
  if (image) {
    // The image is centred horizontally, 17 pixels below the title band, and its whole rectangle
    // is made visible in the mask.
    const int ix = (W - image->Width) / 2, iy = TH + 17;
    DrawSurface(*image, face, ix, iy);
    FillBox(mask, ix, iy, ix + image->Width - 1, iy + image->Height - 1, white);
    imageH = image->Height;
  }

  // The body text has a 7-pixel left margin beside the image, or is centred below the image when
  // it is placed above.
  int bx = 7, by = TH + 17;
  if (flags_ & PopupImageAbove) {
    bx = (W - L.BodyWidth) / 2;
    by = TH + 17 + imageH;
  }
  // On a solid background every text lies inside the opaque body already.
  const bool textInMask = background_ != 1;
  DrawEmbossedText(face, bx, by, font, colours_[2], colours_[3], colours_[4], L.Body);
  if (textInMask) DrawEmbossedText(mask, bx, by, font, white, white, white, L.Body);
  DrawEmbossedText(face, 7, 12, font, colours_[7], colours_[8], colours_[9], title);
  if (textInMask) DrawEmbossedText(mask, 7, 12, font, white, white, white, title);
  if (footerShown) {
    DrawEmbossedText(face, 7, H - FH + 1, font, colours_[12], colours_[13], colours_[14], footer);
    if (textInMask) DrawEmbossedText(mask, 7, H - FH + 1, font, white, white, white, footer);
  }
}

void TICanFly::Reveal(int target, bool fresh) {
  const int W = face_->Width, H = face_->Height;
  if (fresh) {
    unrollStep_ = 0;
    revealed_ = 0;
    // When the remaining rows fit within one more tick, all of them are uncovered now. For
    // example, H 70 and target 60 give 80 > 70, so the target becomes 70.
    if (target + RevealRowsPerTick > H) target = H;
    if (shown_) DeleteObject(shown_);
    shown_ = CreateRectRgn(0, 0, 0, 0);
    // The mask bits are read once per fresh reveal; later ticks reuse them.
    ReadMaskBits(*face_, maskBits_);
  }
  // The rows of this call are collected into one region and added to what is shown.
  TRegionBuilder rows;
  // If the bits are missing or do not match the face size, whole rows are uncovered instead of
  // their mask shape.
  const bool haveBits = !maskBits_.Bits.empty() && maskBits_.Width == W && maskBits_.Height == H;
  int remaining = target - revealed_;
  while (remaining > 0 && revealed_ < H) {
    // The step-to-row order comes from imgcore; only rows inside the face count as revealed.
    const int r = imgcore::RevealRowForStep(unrollStep_);
    if (r >= 0 && r < H) {
      if (haveBits) rows.AddMaskRow(maskBits_.Bits.data() + size_t(r) * maskBits_.Stride, 0, W, r, 0, 0);
      else rows.AddRect(0, r, W, r + 1);
      ++revealed_;
    }
    // Negative rows never use up the target. During a fresh reveal, rows past the bottom do not
    // use it up either.
    if (r >= 0 && !(fresh && r >= H)) --remaining;
    ++unrollStep_;
  }
  HRGN added = rows.Finish();
  CombineRgn(shown_, shown_, added, RGN_OR);
  DeleteObject(added);
  // The window owns the region it is given: it gets a copy.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(copy, shown_, nullptr, RGN_COPY);
  // If SetWindowRgn fails, the window does not take the copy, so it is deleted here.
  if (!SetWindowRgn(Handle(), copy, IsWindowVisible(Handle()))) DeleteObject(copy);
}

void TICanFly::PaintFace(HDC dc) {
  if (face_) BitBlt(dc, 0, 0, face_->Width, face_->Height, face_->Context, 0, 0, SRCCOPY);
}

void TICanFly::MouseCheck() {
  if (flags_ & PopupStayOnMouse) return;
  POINT p{};
  GetCursorPos(&p);
  // Moving more than one cursor size from where the pop-up appeared, for example 33 pixels with a
  // 32-pixel cursor, counts as a move.
  const bool moved = std::abs(p.x - cursorAtShow_.x) > GetSystemMetrics(SM_CXCURSOR) ||
                     std::abs(p.y - cursorAtShow_.y) > GetSystemMetrics(SM_CYCURSOR);
  // The high bit of GetAsyncKeyState means the button is down right now.
  const bool button = (GetAsyncKeyState(VK_LBUTTON) | GetAsyncKeyState(VK_RBUTTON) |
                       GetAsyncKeyState(VK_MBUTTON)) & 0x8000;
  if (moved || button) HidePopup();
}

void TICanFly::OnUnrollTimer(void *self) {
  auto *p = static_cast<TICanFly *>(self);
  p->Reveal(p->revealed_ + RevealRowsPerTick, false);
  // The unroll timer stops itself once every row of the face is uncovered, and it also performs
  // the mouse check on each tick.
  if (p->revealed_ >= p->face_->Height) ThreadTimers::Stop(p->unrollTimer_);
  p->MouseCheck();
}

void TICanFly::OnMouseTimer(void *self) { static_cast<TICanFly *>(self)->MouseCheck(); }

void TICanFly::OnHideTimer(void *) { HidePopup(); }

void TICanFly::Dispatch(TMessage &msg) {
  switch (msg.Msg) {
    case WM_ERASEBKGND: WMEraseBkgnd(msg); break;
    case WM_PAINT: WMPaint(msg); break;
    case WM_MOUSEACTIVATE: WMMouseActivate(msg); break;
    case WM_DESTROY: WMDestroy(msg); break;
    default: DefaultHandler(msg);
  }
}

void TICanFly::WMEraseBkgnd(TMessage &msg) {
  // Returning 1 tells Windows the background is erased, so the default erase cannot flash over the
  // face.
  if (busy_ == 0) PaintFace(reinterpret_cast<HDC>(msg.WParam));
  msg.Result = 1;
}

void TICanFly::WMPaint(TMessage &msg) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  if (busy_ == 0) PaintFace(dc);
  EndPaint(Handle(), &ps);
  msg.Result = 0;
}

// Clicks never activate the pop-up, so the program being typed in keeps the focus.
void TICanFly::WMMouseActivate(TMessage &msg) { msg.Result = MA_NOACTIVATE; }

void TICanFly::WMDestroy(TMessage &msg) {
  // The window is hidden and its timers are stopped as soon as destruction begins, so no tick can
  // reach it while it is being torn down.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  StopTimers();
  msg.Result = 0;
}

void TICanFly::OnHandleGone() { StopTimers(); }
