// The drag source's own loop (Execute) in real drags (SendInput) from a window of this process into
// a drop target of another process: the drag image, and the result of each way a drag can end.
// Outcomes no drag under Wine gives (out of memory, a failed loop) are mapped in a table.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "folder/DropSource.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestOwner.h"
#include "tests/support/TestPaths.h"
#include "tests/support/Typist.h"

namespace {

using testsupport::WaitUntil;

// Both rectangles are in screen coordinates and do not overlap. The source window is created over
// SourceRect. The target process is given TargetRect as left, top, width and height (800 100 400
// 300). The hand presses at Center(SourceRect), which is (250, 720), and glides to
// Center(TargetRect), which is (1000, 250).
constexpr RECT TargetRect{800, 100, 1200, 400};
constexpr RECT SourceRect{100, 620, 400, 820};
// DoGetData copies sizeof DraggedText bytes, terminating NUL included: 19 bytes. So the target's
// 0.bin is compared against all 19 bytes, not the 18 visible characters.
constexpr char DraggedText[] = "dragged by Execute";
// Every image is ImageSize square. CentreColour samples pixel (16, 16), and the test expects the
// drag hot spot at that same centre.
constexpr int ImageSize = 32;

// Binary mode keeps the bytes exactly, NUL included. A file that cannot be opened reads as an
// empty string.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

POINT Center(const RECT &r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Point i of steps is from + (to - from) * i / steps, so the last move lands exactly on `to` and
// truncation only affects the points in between. For example, (250, 720) to (262, 724) in 3 steps
// gives (254, 721), (258, 722) and (262, 724). The 25 ms pause lets the drag loop see each move
// separately.
void Glide(POINT from, POINT to, int steps) {
  for (int i = 1; i <= steps; ++i) {
    testsupport::MoveMouseTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    Sleep(25);
  }
}

// Offers one CF_TEXT.
class TTextDrag final : public TDropSource {
 public:
  TTextDrag() : TDropSource(nullptr) { AddFormat(CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL); }

 protected:
  // tymed is a bit mask, so any request that allows HGLOBAL among other media is served. Anything
  // not CF_TEXT content gets DV_E_FORMATETC. Each call allocates a new block and hands it to the
  // caller through medium.
  HRESULT DoGetData(const FORMATETC &format, STGMEDIUM &medium) override {
    if (format.cfFormat != CF_TEXT || format.dwAspect != DVASPECT_CONTENT || !(format.tymed & TYMED_HGLOBAL))
      return DV_E_FORMATETC;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof DraggedText);
    if (!block) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(block), DraggedText, sizeof DraggedText);
    GlobalUnlock(block);
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = block;
    return S_OK;
  }
};

// The window a drag starts from, as a program's: a press runs Execute.
struct TSourceState {
  // running becomes true when the press reaches the handler, and done becomes true once Execute
  // has returned. result is -1 until then and is read only after done. The two flags are atomic
  // because the hand thread polls them while this thread sits inside Execute.
  TDropSource *source = nullptr;
  std::atomic<bool> running{false};
  std::atomic<bool> done{false};
  int result = -1;
};

LRESULT CALLBACK SourceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // GWLP_USERDATA is null until SetUp stores &state_, so messages sent during CreateWindowExA fall
  // through to DefWindowProcA.
  auto *state = reinterpret_cast<TSourceState *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == WM_LBUTTONDOWN && state && state->source) {
    state->running = true;
    // Execute runs the whole drag inside WM_LBUTTONDOWN and returns only when the drag ends. For
    // that whole time running is true and done is false.
    state->result = state->source->Execute();
    state->done = true;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HIMAGELIST SolidImages(std::initializer_list<COLORREF> colours) {
  // The list starts with room for 2 images and grows by 2. No mask is used, so each image is drawn
  // opaque. Images take their indices in the order the colours are given: red 0, blue 1.
  HIMAGELIST list = ImageList_Create(ImageSize, ImageSize, ILC_COLOR24, 2, 2);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  for (COLORREF colour : colours) {
    HBITMAP bitmap = CreateCompatibleBitmap(screen, ImageSize, ImageSize);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT r{0, 0, ImageSize, ImageSize};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    // The bitmap is selected out of the DC before ImageList_Add copies it. It can then be deleted
    // while the list keeps its own copy.
    SelectObject(dc, old);
    ImageList_Add(list, bitmap, nullptr);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return list;
}

COLORREF CentreColour(HIMAGELIST list, int index) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, ImageSize, ImageSize);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The image is drawn onto a fresh screen-compatible bitmap and its centre pixel is read back.
  // For the solid images of SolidImages this is the fill colour.
  ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL);
  const COLORREF colour = GetPixel(dc, ImageSize / 2, ImageSize / 2);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return colour;
}

// What the hand's side saw while over the target.
struct TGesture {
  // entered means the target's enter.txt appeared within 5 s. hotSpot stays (-1, -1) and
  // imageColour stays CLR_INVALID when no drag image was found.
  bool entered = false;
  HIMAGELIST dragImage = nullptr;
  POINT hotSpot{-1, -1};
  bool imageFollowsPointer = false;
  COLORREF imageColour = CLR_INVALID;
};

class DropSourceDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // OLE is initialised for every test before any drag and uninitialised in TearDown.
    // RegisterClassA fails after the first test because the class already exists; its result is
    // ignored. The window is topmost so the synthetic press lands on it.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WNDCLASSA wc{};
    wc.lpfnWndProc = SourceProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "QLExecuteSource";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(WS_EX_TOPMOST, "QLExecuteSource", "Drag source", WS_POPUP | WS_BORDER | WS_VISIBLE,
                              SourceRect.left, SourceRect.top, SourceRect.right - SourceRect.left,
                              SourceRect.bottom - SourceRect.top, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window_);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state_));
  }
  void TearDown() override {
    if (window_) DestroyWindow(window_);
    OleUninitialize();
  }

  // Presses on the source window, moves into the target and releases there (or presses Escape
  // first). A gesture that never reached the target is made again, at most three times.
  TGesture Drag(TDropSource *source, const std::string &targetDir, bool escape, const std::string &shot) {
    TGesture gesture;
    // The state is reset before every attempt so that a previous attempt's done or result cannot
    // leak into the next one. Only the last attempt's gesture is returned.
    for (int attempt = 0; attempt < 3 && !gesture.entered; ++attempt) {
      state_.source = source;
      state_.running = false;
      state_.done = false;
      state_.result = -1;
      gesture = DragOnce(targetDir, escape, shot);
    }
    return gesture;
  }

  TGesture DragOnce(const std::string &targetDir, bool escape, const std::string &shot) {
    // Two threads take part. The hand thread synthesises the input, while this thread must keep
    // pumping messages, because the press is delivered to the source window here and Execute runs
    // inside its handler. The hand captures gesture by reference, which holds because it is joined
    // before return.
    TGesture gesture;
    SetForegroundWindow(window_);
    std::atomic<bool> handDone{false};
    std::thread hand([&] {
      const POINT from = Center(SourceRect);
      testsupport::MoveMouseTo(from);
      Sleep(60);
      testsupport::MouseButtonDown(testsupport::MouseButton::Left);
      // This result is not checked. If Execute never starts, the target usually sees no entry,
      // entered stays false, and Escape ends the attempt.
      WaitUntil([&] { return state_.running.load(); }, 5000);
      // A short move first, then the long glide into the target.
      Glide(from, {from.x + 12, from.y + 4}, 3);
      const POINT target = Center(TargetRect);
      Glide({from.x + 12, from.y + 4}, target, 12);
      gesture.entered = WaitUntil([&] { return Exists(targetDir + "\\enter.txt"); }, 5000);
      if (gesture.entered) {
        // The image is checked against a point past the entry point, (1010, 260), so a match shows
        // the image moved with the pointer rather than staying where it appeared.
        const POINT last{target.x + 10, target.y + 10};
        Glide(target, last, 4);
        // The comctl32 drag state is the process's: read from this thread while the loop runs.
        gesture.imageFollowsPointer = WaitUntil(
            [&] {
              POINT at{};
              return ImageList_GetDragImage(&at, nullptr) && at.x == last.x && at.y == last.y;
            },
            2000);
        // The image and hot spot are read again once the wait is over. Without a drag image this
        // returns null and leaves hotSpot at (-1, -1).
        gesture.dragImage = ImageList_GetDragImage(nullptr, &gesture.hotSpot);
        if (gesture.dragImage) gesture.imageColour = CentreColour(gesture.dragImage, 0);
        if (!shot.empty()) testsupport::RequestScreenshot(shot, 100);
      }
      // Escape is pressed before the button is released, so the drag is cancelled rather than
      // dropped. It is also pressed when the target was never entered, which ends Execute's loop
      // so the attempt can be made again.
      if (escape || !gesture.entered) testsupport::TapKey(VK_ESCAPE);
      Sleep(60);
      testsupport::MouseButtonUp(testsupport::MouseButton::Left);
      handDone = true;
    });
    // Pumps this thread: the press runs Execute inside the source window's handler.
    WaitUntil([&] { return handDone.load() && (state_.done.load() || !state_.running.load()); }, 60000);
    hand.join();
    // After the join, Execute gets up to another 10 s to return if it is still running.
    WaitUntil([&] { return state_.done.load() || !state_.running.load(); }, 10000);
    return gesture;
  }

  HWND window_ = nullptr;
  TSourceState state_;
};

TEST_F(DropSourceDragTest, ExecuteShowsTheImageAndGivesEachEndsResult) {
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  HIMAGELIST images = SolidImages({red, blue});
  ASSERT_NE(nullptr, images);
  const struct {
    const char *name;
    TDragTypes dragtypes;
    const char *targetOptions;
    bool escape, image;
    int result;
    const char *dropped;  // the effect the target gave back at its drop; nullptr: no drop
  } cases[] = {
      {"copy, with the drag image", DragTypeBit(dtCopy), "", false, true, drDropCopy, "1"},
      {"move", DragTypeBit(dtCopy) | DragTypeBit(dtMove), "--effect 2 ", false, false, drDropMove, "2"},
      {"link", DragTypeBit(dtCopy) | DragTypeBit(dtMove) | DragTypeBit(dtLink), "--effect 4 ", false, false,
       drDropLink, "4"},
      {"target refuses at the drop", DragTypeBit(dtCopy), "--refuse-drop ", false, false, drCancel, "0"},
      {"Escape, with the drag image", DragTypeBit(dtCopy), "", true, true, drCancel, nullptr},
      {"link offered to a copy-only source", DragTypeBit(dtCopy), "--effect 4 ", false, false, drCancel, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = testsupport::MakeTempDir("execute-target");
    testsupport::TestHelperProcess target;
    // Every non-empty targetOptions ends with a space, so the full command reads, for example,
    // target "dir" --effect 2 800 100 400 300.
    ASSERT_TRUE(target.Start("DragDropPeer.exe",
                             "target \"" + dir + "\" " + c.targetOptions + std::to_string(TargetRect.left) + " " +
                                 std::to_string(TargetRect.top) + " " +
                                 std::to_string(TargetRect.right - TargetRect.left) + " " +
                                 std::to_string(TargetRect.bottom - TargetRect.top),
                             "QLDragDropPeer"));
    // Each case builds its own source, and Free at the end of the case releases it.
    auto *source = new TTextDrag;
    source->Dragtypes = c.dragtypes;
    if (c.image) {
      source->SetImages(images);
      source->SetImageIndex(1);
      ASSERT_TRUE(source->ShowImage());
    }
    // A screenshot is requested only for the image case that ends in a drop.
    const TGesture gesture = Drag(source, dir, c.escape, c.image && !c.escape ? "folder-drag-image" : "");
    ASSERT_TRUE(gesture.entered) << "the drag reached the other program";
    ASSERT_TRUE(state_.done.load()) << "Execute returned";
    EXPECT_EQ(c.result, state_.result);
    if (c.image) {
      ASSERT_NE(nullptr, gesture.dragImage) << "a drag image while the drag runs";
      // (16, 16) is the centre of a 32-pixel image.
      EXPECT_EQ(16, gesture.hotSpot.x);
      EXPECT_EQ(16, gesture.hotSpot.y);
      EXPECT_TRUE(gesture.imageFollowsPointer);
      // Blue, because SetImageIndex(1) picks the second colour given to SolidImages.
      EXPECT_EQ(blue, gesture.imageColour) << "the image at ImageIndex";
    } else {
      EXPECT_EQ(nullptr, gesture.dragImage);
    }
    // Checked in every case, image or not: once Execute returns, no comctl32 drag image is left in
    // the process.
    EXPECT_EQ(nullptr, ImageList_GetDragImage(nullptr, nullptr)) << "the drag image ended with the drag";
    if (c.dropped) {
      ASSERT_TRUE(WaitUntil([&] { return Exists(dir + "\\drop.txt"); }, 10000));
      // drop.txt holds the effect the target gave back, as text. A refused drop still writes it,
      // with "0", while Execute reports drCancel.
      EXPECT_EQ(c.dropped, ReadAll(dir + "\\drop.txt"));
      EXPECT_EQ(std::string(DraggedText, sizeof DraggedText), ReadAll(dir + "\\0.bin")) << "the target got the text";
    } else {
      // A 1 s wait that is expected to time out.
      EXPECT_FALSE(WaitUntil([&] { return Exists(dir + "\\drop.txt"); }, 1000)) << "nothing dropped";
    }
    source->Free();
    target.Stop();
    testsupport::RemoveTree(dir);
  }
  ImageList_Destroy(images);
}

// What DoDragDrop gives that no drag under Wine produces (it never reports out of memory) is
// mapped as the rest: the allowed effects count, copy before move before link.
TEST(DropSourceResults, OutcomeOfTheDragLoop) {
  // The expected rows follow these rules. E_OUTOFMEMORY gives drOutOfMemory whatever the effect.
  // DRAGDROP_S_DROP masks the effect with allowed and takes the first of copy, move and link:
  // MOVE|LINK under all gives move, COPY|MOVE under MOVE gives move, and MOVE under COPY gives
  // cancel. SCROLL alone, NONE and DRAGDROP_S_CANCEL give cancel. Every other outcome, S_OK
  // included, gives drOther.
  const DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  const struct {
    HRESULT outcome;
    DWORD effect, allowed;
    int result;
  } cases[] = {
      {E_OUTOFMEMORY, DROPEFFECT_COPY, all, drOutOfMemory},
      {E_OUTOFMEMORY, DROPEFFECT_NONE, DROPEFFECT_COPY, drOutOfMemory},
      {DRAGDROP_S_DROP, DROPEFFECT_COPY, DROPEFFECT_COPY, drDropCopy},
      {DRAGDROP_S_DROP, DROPEFFECT_COPY | DROPEFFECT_MOVE, all, drDropCopy},
      {DRAGDROP_S_DROP, DROPEFFECT_MOVE | DROPEFFECT_LINK, all, drDropMove},
      {DRAGDROP_S_DROP, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE, drDropMove},
      {DRAGDROP_S_DROP, DROPEFFECT_LINK, all, drDropLink},
      {DRAGDROP_S_DROP, DROPEFFECT_MOVE, DROPEFFECT_COPY, drCancel},
      {DRAGDROP_S_DROP, DROPEFFECT_NONE, all, drCancel},
      {DRAGDROP_S_DROP, DROPEFFECT_SCROLL, all, drCancel},
      {DRAGDROP_S_CANCEL, DROPEFFECT_COPY, all, drCancel},
      {S_OK, DROPEFFECT_COPY, all, drOther},
      {E_FAIL, DROPEFFECT_NONE, all, drOther},
      {E_INVALIDARG, DROPEFFECT_NONE, all, drOther},
      {E_UNEXPECTED, DROPEFFECT_COPY, all, drOther},
  };
  for (const auto &c : cases) {
    // std::hex stays in effect for the rest of the message, so effect and allowed print in hex
    // too.
    SCOPED_TRACE(testing::Message() << std::hex << c.outcome << " effect " << c.effect << " allowed " << c.allowed);
    EXPECT_EQ(c.result, DragResultOf(c.outcome, c.effect, c.allowed));
  }
}

}  // namespace
