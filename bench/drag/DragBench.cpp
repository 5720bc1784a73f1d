// A clip dragged out of the board: GetData of an 8 MiB brick through the data object against
// GetBrickData of that brick into a ready buffer, and GetData of "FileContents" against the
// owner's save to a temporary file plus one read of it; all in the same run, with the owner in
// a process of its own.
#include <windows.h>

#include <string>
#include <vector>

#include "bench/support/BenchReport.h"
#include "common/clipsRiverurov.h"
#include "folder/QFServer.h"
#include "folder/QF_BoardDrag.h"
#include "tests/support/TestOwner.h"

namespace {

constexpr DWORD BrickBytes = 8u * 1024 * 1024;

bool GetAndFree(IDataObject *data, FORMATETC format) {
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return false;
  ReleaseStgMedium(&medium);
  return true;
}

}  // namespace

int main() {
  OleInitialize(nullptr);
  qfserver::LoadServer();
  testsupport::TestOwnerProcess owner;
  // Clip 1: one CF_DIB brick of 8 MiB; the owner's saves write it too.
  if (!owner.Start("--clips 3 --big " + std::to_string(BrickBytes) + " --save-bricks")) {
    bench::Note("drag bench: the test owner did not start");
    return 1;
  }
  TDropClipSrc *source = TDropClipSrc::Create(nullptr);
  if (!source || !source->PrepareClip(1, false, true)) {
    bench::Note("drag bench: the clip could not be prepared");
    return 1;
  }
  IDataObject *data = source;
  const FORMATETC brick{CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  const FORMATETC contents{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileContents")), nullptr,
                           DVASPECT_CONTENT, 0, TYMED_HGLOBAL};
  std::vector<uint8_t> ready(BrickBytes);
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  const std::string temp = std::string(folder) + "drag-bench.qlsi";
  std::vector<uint8_t> file(BrickBytes + 4096);
  bool ok = true;
  const int runs = 15;
  const double brickFloor = bench::MedianMicros(runs, [&] { ok &= GetBrickData(1, 0, BrickBytes, ready.data()) != FALSE; });
  const double brickGet = bench::MedianMicros(runs, [&] { ok &= GetAndFree(data, brick); });
  const double fileFloor = bench::MedianMicros(runs, [&] {
    ok &= SaveClip(1, temp.c_str()) != FALSE;
    HANDLE f = CreateFileA(temp.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD read = 0;
    ok &= f != INVALID_HANDLE_VALUE && ReadFile(f, file.data(), static_cast<DWORD>(file.size()), &read, nullptr) &&
          read == BrickBytes;
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  });
  DeleteFileA(temp.c_str());
  const double fileGet = bench::MedianMicros(runs, [&] { ok &= GetAndFree(data, contents); });
  // Where the time goes: the same read into a block allocated for it (the target's block is new
  // for each request, so its pages are touched for the first time), and the clip checks.
  const double freshBlock = bench::MedianMicros(runs, [&] {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, BrickBytes);
    ok &= block && GetBrickData(1, 0, BrickBytes, GlobalLock(block)) != FALSE;
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
  });
  std::vector<uint8_t> record(12312);
  const double infos = bench::MedianMicros(runs, [&] { GetClipInfo(1, record.data()); });
  bench::Note("of the brick's GetData: GetBrickData into a new block " + std::to_string(freshBlock) +
              " us; one clip check (GetClipInfo, made twice) " + std::to_string(infos) + " us");
  if (!ok) bench::Note("drag bench: a request failed");
  bench::Report("drag: GetData of an 8 MiB brick", brickGet, brickFloor, 1.5);
  bench::Report("drag: GetData of FileContents of that clip (8 MiB)", fileGet, fileFloor, 1.5);
  source->Free();
  owner.Stop();
  OleUninitialize();
  return ok ? bench::ExitCode() : 1;
}
