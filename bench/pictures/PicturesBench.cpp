// Speed of the pictures: building a box preview of a large bitmap, and showing the pop-up with a
// picture, each against the bare GDI/USER work it cannot avoid, measured in the same run.
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pictures/intheair.h"
#include "settings/props.h"
#include "bench/support/BenchReport.h"
#include "pictures/imgmngr_preview.h"
#include "tests/support/SampleImages.h"

namespace {

// Medians of the floor and the measured work, run alternately so that a busy machine weighs on
// both alike. `prepare` functions run untimed before each run.
struct TPair {
  // Medians in microseconds: Floor of the bare GDI/USER work, Value of the code being measured.
  double Floor, Value;
};
// Each of the `runs` rounds times one floor run and then one measured run, each through
// MedianMicros with a count of 1, so each call is a single timing. A run's prepare step runs
// untimed just before it. With runs 15, each list gets 15 timings and the median is the eighth
// smallest.
TPair AlternateMedians(int runs, const std::function<void()> &floorFn,
                       const std::function<void()> &floorPrepare, const std::function<void()> &valueFn,
                       const std::function<void()> &valuePrepare) {
  std::vector<double> f, v;
  for (int i = 0; i < runs; ++i) {
    f.push_back(bench::MedianMicros(1, floorFn, floorPrepare));
    v.push_back(bench::MedianMicros(1, valueFn, valuePrepare));
  }
  std::sort(f.begin(), f.end());
  std::sort(v.begin(), v.end());
  // Index size/2 is the exact middle for odd counts; the callers here pass 15 or 31.
  return {f[f.size() / 2], v[v.size() / 2]};
}

// Builds a 24-bit DIB through testsupport::MakeDib24, whose callback sets each pixel's blue, green
// and red bytes. The uint8_t casts make the pattern repeat every 256 pixels, so a 4000-pixel row
// is not one flat colour.
std::vector<uint8_t> Dib24(int w, int h) {
  return testsupport::MakeDib24(w, h, [](int x, int y, uint8_t *bgr) {
    bgr[0] = uint8_t(x);
    bgr[1] = uint8_t(y);
    bgr[2] = uint8_t(x ^ y);
  });
}

// Dispatches every message waiting in this thread's queue, so that hiding and destroying windows
// finish before the next timed run.
void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

void BenchPreview() {
  // Both sides work on the same 4000 x 3000 bytes; the floor scales them once into a surface of
  // the box-preview size that FitPreviewSize gives.
  const std::vector<uint8_t> dib = Dib24(4000, 3000);
  const imgcore::TSize fit = imgcore::FitPreviewSize(TPreviewMode::Box, 4000, 3000);
  SurfacePtr target = CreateSurface(fit.W, fit.H, SurfaceOpaque);
  // The code takes the pixels to start right after the header, with no colour table between them.
  const uint8_t *bits = dib.data() + sizeof(BITMAPINFOHEADER);
  const TPair m = AlternateMedians(
      15,
      [&] {
        // HALFTONE averages source pixels; the brush origin is reset after choosing it, as that
        // mode requires.
        SetStretchBltMode(target->Context, HALFTONE);
        SetBrushOrgEx(target->Context, 0, 0, nullptr);
        StretchDIBits(target->Context, 0, 0, fit.W, fit.H, 0, 0, 4000, 3000, bits,
                      reinterpret_cast<const BITMAPINFO *>(dib.data()), DIB_RGB_COLORS, SRCCOPY);
      },
      nullptr,
      [&] { SurfacePtr s = BuildBitmapPreview(dib.data(), dib.size(), TPreviewMode::Box, nullptr); },
      nullptr);
  const double floorUs = m.Floor, valueUs = m.Value;
  // Passes only when the preview takes at most 1.2 times the floor.
  bench::Report("box preview of a 4000 x 3000 24-bit bitmap", valueUs, floorUs, 1.2);
}

// Window procedure of the floor's plain window: answering 1 to WM_ERASEBKGND skips the background
// fill, so the floor is only the window and one blit.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProcA(h, m, w, l);
}

void BenchPopup() {
  InitPopupColours();
  SetCursorPos(10, 1000);
  const std::vector<uint8_t> dib = Dib24(500, 400);
  SurfacePtr picture = BuildBitmapPreview(dib.data(), dib.size(), TPreviewMode::Box, nullptr);
  // Three quarters across the primary screen, e.g. 1440 on a 1920-pixel-wide screen; both the
  // pop-up and the floor window go there at y 3.
  const int x = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
  auto show = [&] {
    ShowPopup(x, 3, picture.get(), "[Clip]Actual size: 500 x 400 px\nPreview: 50%",
              "Clip 1 of 7 (3 formats)", "", 0, PopupStayOnMouse | PopupImageAbove);
  };
  show();  // warm: fonts and resources
  // The floor window takes the exact size the warm-up pop-up laid out, so both cover the same
  // pixels.
  const int W = LastPopupLayout().Width, H = LastPopupLayout().Height;
  HidePopup();
  Pump();

  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "BenchPlainPopup";
  RegisterClassA(&wc);
  // The floor's source pixels: one opaque surface of the pop-up's size, blitted whole on each run.
  SurfacePtr face = CreateSurface(W, H, SurfaceOpaque);
  HWND plain = nullptr;
  // Destroys the current floor window, if any, and pumps so its destruction messages are handled
  // before the next run.
  auto dropPlain = [&] {
    if (plain) DestroyWindow(plain);
    plain = nullptr;
    Pump();
  };
  // 31 rounds, median at index 15. Each prepare hides the pop-up and removes the floor window, so
  // every timed run starts with neither on screen.
  const TPair m = AlternateMedians(
      31,
      [&] {
        // Created without WS_VISIBLE. The topmost, tool-window and no-activate styles keep it
        // above other windows, off the taskbar and from taking focus.
        plain = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName,
                                "", WS_POPUP, x, 3, W, H, nullptr, nullptr, wc.hInstance, nullptr);
        // SWP_SHOWWINDOW shows it here, at the same place and size, without activating it.
        SetWindowPos(plain, HWND_TOPMOST, x, 3, W, H, SWP_NOACTIVATE | SWP_SHOWWINDOW);
        HDC dc = GetDC(plain);
        BitBlt(dc, 0, 0, W, H, face->Context, 0, 0, SRCCOPY);
        ReleaseDC(plain, dc);
      },
      [&] {
        HidePopup();
        dropPlain();
      },
      show,
      [&] {
        // The measured side's prepare does the same two steps plus one more pump after HidePopup,
        // so the hide's messages are handled outside the timing.
        dropPlain();
        HidePopup();
        Pump();
      });
  // After the last round the value prepare has already dropped the floor window, so this call
  // mostly just pumps.
  dropPlain();
  const double floorUs = m.Floor, valueUs = m.Value;
  HidePopup();
  // Target 3.0: the pop-up may take up to three times the plain window.
  bench::Report("pop-up with a 250 x 200 picture, first 60 rows", valueUs, floorUs, 3.0);
}

// The longest text a clip preview shows: 4096 characters without a line break. The floor lays
// out and draws the same lines once with DrawText into a memory context of the pop-up's size.
void BenchLongText() {
  InitPopupColours();
  std::string text = "[Clip]";
  // The text is "[Clip]" plus the words "word0 " to "word999 " repeated, spaces only, until it
  // reaches at least 4102 characters. resize then cuts it to exactly 4102, leaving 4096 after the
  // six-character prefix.
  for (int i = 0; text.size() < 4096 + 6; ++i) text += "word" + std::to_string(i % 1000) + " ";
  text.resize(4096 + 6);
  auto show = [&] { ShowPopup(900, 3, nullptr, text, "Clip 1 of 1 (2 formats)", "", 0, PopupStayOnMouse); };
  show();  // warm: fonts and resources
  // Kept by value, so later ShowPopup calls during the timing do not change it.
  const TPopupLayout layout = LastPopupLayout();
  HidePopup();
  Pump();

  // The pop-up's own font.
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Verdana");
  // Memory surface of the pop-up's size, used as the floor's drawing target and later for the
  // embossed drawing.
  SurfacePtr target = CreateSurface(layout.Width, layout.Height, SurfaceOpaque);
  const TPair m = AlternateMedians(
      31,
      [&] {
        HDC dc = target->Context;
        HGDIOBJ old = SelectObject(dc, font);
        RECT rc{0, 0, 0, 0};
        // The DT_CALCRECT call only measures, growing rc from empty to the text's bounds; the
        // second call draws into that rect with the same flags.
        DrawTextA(dc, layout.Body.data(), static_cast<int>(layout.Body.size()), &rc, DT_CALCRECT | PopupTextFlags);
        DrawTextA(dc, layout.Body.data(), static_cast<int>(layout.Body.size()), &rc, PopupTextFlags);
        // The old font goes back, so the font can be deleted at the end while the surface's
        // context keeps its own.
        SelectObject(dc, old);
      },
      nullptr, show,
      [] {
        HidePopup();
        Pump();
      });
  HidePopup();
  // Where the time goes: the layout's measuring and the embossed drawing (nine passes).
  const double wrapUs = bench::MedianMicros(11, [&] {
    std::string body = text.substr(6);
    WrapTextToWidth(body, font, layout.MaxTextWidth);
  });
  const double fitUs = bench::MedianMicros(11, [&] {
    // Two copies of the laid-out body joined by CRLF, so the text is twice as tall as what was
    // fitted to BodyHeight.
    std::string body = layout.Body + "\r\n" + layout.Body;
    FitTextToHeight(body, font, layout.BodyHeight, true);
  });
  const double embossUs = bench::MedianMicros(11, [&] {
    DrawEmbossedText(target->Context, 7, 40, font, 0, 0xFFFFFF, 0x808080, layout.Body);
  });
  bench::Note("  parts: wrap " + std::to_string(static_cast<long>(wrapUs)) + " us, fit a text twice as tall " +
              std::to_string(static_cast<long>(fitUs)) + " us, embossed drawing " +
              std::to_string(static_cast<long>(embossUs)) + " us");
  // Deleted only after the last measurement that draws with it.
  DeleteObject(font);
  bench::Note("pop-up with a 4096-character clip text: " + std::to_string(layout.Body.size()) +
              " characters in " + std::to_string(layout.Width) + " x " + std::to_string(layout.Height) + " px");
  // Target 2.0 for the pop-up against one DrawText measure-and-draw.
  bench::Report("pop-up with a 4096-character clip text", m.Value, m.Floor, 2.0);
}

}  // namespace

int main() {
  BenchPreview();
  BenchPopup();
  BenchLongText();
  return bench::ExitCode();
}
