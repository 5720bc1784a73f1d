// A clip dragged out of the board: GetData of an 8 MiB brick through the data object against
// GetBrickData of that brick into a ready buffer, and GetData of "FileContents" against the
// owner's save to a temporary file plus one read of it; all in the same run, with the owner in
// a process of its own.
#include <windows.h>

#include <algorithm>
#include <cstdio>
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Micros(double us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f us", us);
  return text;
}

std::string Ratio(double r) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", r);
  return text;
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
  const int runs = 21;
  // Value and floor in alternation, so that both see the same load of a shared machine; beside
  // them the parts of the value: the target's block is new for each request, so its pages are
  // touched for the first time while the owner's bytes are copied into it.
  std::vector<double> floors, gets, allocs, reads, releases, checks, sizes;
  std::vector<uint8_t> record(12312);
  for (int i = 0; i < runs; ++i) {
    double t = bench::NowMicroseconds();
    ok &= GetBrickData(1, 0, BrickBytes, ready.data()) != FALSE;
    floors.push_back(bench::NowMicroseconds() - t);
    t = bench::NowMicroseconds();
    ok &= GetAndFree(data, brick);
    gets.push_back(bench::NowMicroseconds() - t);
    t = bench::NowMicroseconds();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, BrickBytes);
    void *bytes = block ? GlobalLock(block) : nullptr;
    allocs.push_back(bench::NowMicroseconds() - t);
    t = bench::NowMicroseconds();
    ok &= bytes && GetBrickData(1, 0, BrickBytes, bytes) != FALSE;
    reads.push_back(bench::NowMicroseconds() - t);
    t = bench::NowMicroseconds();
    if (block) {
      GlobalUnlock(block);
      GlobalFree(block);
    }
    releases.push_back(bench::NowMicroseconds() - t);
    t = bench::NowMicroseconds();
    GetClipInfo(1, record.data());
    checks.push_back(bench::NowMicroseconds() - t);
    t = bench::NowMicroseconds();
    ok &= GetBrickSize(1, 0) == BrickBytes;
    sizes.push_back(bench::NowMicroseconds() - t);
  }
  const double brickFloor = Median(floors), brickGet = Median(gets), read = Median(reads), release = Median(releases);
  bench::Note("of the brick's GetData (medians): a clip check (it makes two) " + Micros(Median(checks)) +
              ", GetBrickSize " + Micros(Median(sizes)) + ", GlobalAlloc and GlobalLock " +
              Micros(Median(allocs)) + ", GetBrickData into that new block " + Micros(read) + " (into a ready one " +
              Micros(brickFloor) + ": the rest is its 2048 pages touched for the first time), its GlobalFree " +
              Micros(release) + "; a new block each time keeps GetData at " + Ratio((read + release) / brickFloor) +
              " of its floor at best");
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
  if (!ok) bench::Note("drag bench: a request failed");
  bench::Report("drag: GetData of an 8 MiB brick", brickGet, brickFloor, 1.5);
  bench::Report("drag: GetData of FileContents of that clip (8 MiB)", fileGet, fileFloor, 1.5);
  source->Free();
  owner.Stop();
  OleUninitialize();
  return ok ? bench::ExitCode() : 1;
}
