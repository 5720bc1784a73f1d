/*
 * A test viewer window registered with Riverurov that counts and logs owner notifications and,
 * depending on TestViewerOptions, reacts to stack changes. It can fetch every clip info, send
 * seeded pseudo-random requests back to the owner, or read and check a brick. Tests query it
 * through WM_APP messages; brick reads run as a chain of posted messages, one read each.
 */
#include "tests/support/TestViewer.h"

#include <cstring>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"

namespace testsupport {

TestViewer::TestViewer(const TestViewerOptions &options) : options_(options) {
  CreateWnd(TestViewerClass, "test viewer", WS_OVERLAPPED, 0, 0, 0, 10, 10);
  id_ = AddViewer(Handle());
  // The ready title is set only when registration succeeded, so a failed viewer never looks ready
  // to Start.
  if (id_) SetWindowTextA(Handle(), TestHelperReadyTitle);
}

TestViewer::~TestViewer() {
  // Releasing the viewer happens in WM_DESTROY, so closing the window by message releases it too.
  DestroyWnd();
}

int TestViewer::Received(UINT msg) const {
  auto it = received_.find(msg);
  return it == received_.end() ? 0 : it->second;
}

void TestViewer::FetchClipInfos() {
  const DWORD count = static_cast<DWORD>(SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0));
  std::vector<uint8_t> record(ClipInfoRecordSize);
  lastTexts.clear();
  for (DWORD i = 0; i < count; ++i) {
    if (GetClipInfo(i, record.data())) {
      ++infosFetched;
      // The text starts at byte 21, where FillClipInfoRecord puts it.
      lastTexts.emplace_back(reinterpret_cast<const char *>(record.data() + 21));
    } else {
      ++infosFailed;
    }
  }
}

void TestViewer::ReadBrickOnce() {
  // The expected clips are built lazily with the same MakeTestClips arguments as the owner, so
  // every byte can be compared.
  if (expected_.empty()) expected_ = MakeTestClips(options_.clips, options_.bigBrickBytes);
  const DWORD size = GetBrickSize(readClip_, readBrick_);
  bool good = readClip_ < expected_.size() && readBrick_ < expected_[readClip_].bricks.size();
  if (good) {
    const std::vector<uint8_t> &want = expected_[readClip_].bricks[readBrick_].data;
    std::vector<uint8_t> got(size);
    // A read is good only when the indexes exist, the size matches, the read succeeds and all the
    // bytes are equal.
    good = size == want.size() && GetBrickData(readClip_, readBrick_, size, got.data()) &&
           got == want;
  }
  ++(good ? brickReadsGood : brickReadsBad);
}

void TestViewer::FireBack() {
  static const UINT cheap[] = {1225, 1226, 1227, 1228, 1229, 1230, 1232, 1233, 1235, 1236, 1237, 1239};
  // The seed is taken only while the state is 0, so later calls continue the same sequence.
  if (!fireState_) fireState_ = options_.fireBackSeed;
  auto next = [this] {  // xorshift: the same requests for the same seed
    fireState_ ^= fireState_ << 13;
    fireState_ ^= fireState_ >> 17;
    fireState_ ^= fireState_ << 5;
    return fireState_;
  };
  // Small indexes, edges and anything at all.
  auto argument = [&] {
    static const uint32_t edges[] = {0, 1, 255, 256, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 8u << 20};
    const uint32_t r = next();
    // One in three arguments is 0 to 7, one in three is an edge value, and the rest are any 32-bit
    // value.
    return r % 3 == 0 ? next() % 8 : r % 3 == 1 ? edges[next() % 8] : next();
  };
  // Three requests are sent for each stack change, each chosen from the twelve numbers in cheap.
  for (int i = 0; i < 3; ++i) {
    const UINT msg = cheap[next() % 12];
    const uint32_t w = argument(), l = argument();
    SendMsgToOwner(msg, w, l);
    ++fired_;
  }
}

LRESULT TestViewer::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_QL_OWNERACTIVE && msg <= WM_QL_DRAGASFILES) {
    ++received_[msg];
    log_.push_back(msg);
    // The reactions run in this order: fetch infos, fire back, then read brick 1 of clip 0.
    if (msg == WM_QL_STACKCHANGED && options_.fetchOnStackChanged) FetchClipInfos();
    if (msg == WM_QL_STACKCHANGED && options_.fireBackSeed) FireBack();
    if (msg == WM_QL_STACKCHANGED && options_.readBrickOnStackChanged) {
      readClip_ = 0;
      readBrick_ = 1;
      ReadBrickOnce();
    }
    if (msg == WM_QL_COLLECTEDTEXTCHANGED && options_.fetchOnTextChanged) {
      std::vector<char> text(131072);
      GetCollectedText(text.data(), static_cast<DWORD>(text.size()));
      lastCollectedText = text.data();
    }
    return 0;
  }
  switch (msg) {
    case TestViewerReceived:
      return Received(static_cast<UINT>(wParam));
    case TestViewerFired:
      return fired_;
    case TestViewerInfosFetched:
      return infosFetched;
    case TestViewerInfosFailed:
      return infosFailed;
    case TestViewerTextLength:
      return static_cast<LRESULT>(lastCollectedText.size());
    case TestViewerStartBrickReads:
      readClip_ = static_cast<uint32_t>(wParam & 0xFFFF);
      // The low 16 bits give the clip and the rest the brick: wParam 1 means clip 1, brick 0, the
      // big DIB brick.
      readBrick_ = static_cast<uint32_t>(wParam >> 16);
      brickReadsLeft = static_cast<int>(lParam);
      PostMessageA(Handle(), TestViewerNextBrickRead, 0, 0);
      return 1;
    case TestViewerNextBrickRead:
      // One read per posted message, so the viewer keeps answering while it reads.
      if (brickReadsLeft > 0) {
        ReadBrickOnce();
        if (--brickReadsLeft > 0) PostMessageA(Handle(), TestViewerNextBrickRead, 0, 0);
      }
      return 0;
    case TestViewerBrickReadsGood:
      return brickReadsGood;
    case TestViewerBrickReadsBad:
      return brickReadsBad;
    case TestViewerBrickReadsLeft:
      return brickReadsLeft;
    case TestViewerHang:
      Sleep(static_cast<DWORD>(wParam));
      return 0;
    case WM_CLOSE:
      DestroyWnd();
      return 0;
    case WM_DESTROY:
      // id_ is cleared so the release happens only once.
      ReleaseViewer(id_);
      id_ = 0;
      return 0;
    case WM_NCDESTROY:
      if (quitOnDestroy) PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(Handle(), msg, wParam, lParam);
}

}  // namespace testsupport
