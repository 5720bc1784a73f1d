// Saving and loading a stack of 128 clips of 1 MiB each, against the floor of writing and reading
// the same bytes as 128 plain files with WriteFile/ReadFile, measured alternately in one run.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "settings/props.h"
#include "bench/support/BenchReport.h"
#include "engine/ClipFile.h"
#include "engine/ClipperStack.h"

namespace {

constexpr uint32_t ClipCount = 128;
// 128 clips of 1,048,576 bytes each, so every timed round writes and reads 128 MiB on both sides.
constexpr uint32_t ClipSize = 1048576;

std::string TempFolder(const char *name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string dir = std::string(temp) + name + "-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

std::string PlainName(const std::string &folder, uint32_t n) {
  return folder + "\\plain" + std::to_string(n) + ".bin";
}

void WritePlainFiles(const std::string &folder, const std::vector<std::string> &blocks) {
  for (uint32_t n = 0; n < blocks.size(); ++n) {
    HANDLE f = CreateFileA(PlainName(folder, n).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    WriteFile(f, blocks[n].data(), DWORD(blocks[n].size()), &done, nullptr);
    CloseHandle(f);
  }
}

void ReadPlainFiles(const std::string &folder, std::vector<void *> &out) {
  for (uint32_t n = 0; n < ClipCount; ++n) {
    HANDLE f = CreateFileA(PlainName(folder, n).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD size = GetFileSize(f, nullptr);
    void *block = GlobalAlloc(GMEM_FIXED, size);
    DWORD done = 0;
    ReadFile(f, block, size, &done, nullptr);
    CloseHandle(f);
    out.push_back(block);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // The element at size/2 after sorting; with the 7 runs that is index 3, the middle one.
  return v[v.size() / 2];
}

}  // namespace

int main() {
  // The count limit equals the number of clips, so no clip is left out of the saved stack by
  // count.
  SaveClipsMaxCount = int(ClipCount);
  LimitClipsSizeOnSave = true;
  SaveClipsMaxSize = 2;
  // Empty handlers, so that saving and loading run without any user interface.
  StackUi = StackPersistenceUi{[](const char *) {}, [](const char *, const char *) {}, [] {}};

  // Different bytes per clip, as pictures would be.
  std::vector<std::string> blocks(ClipCount);
  TClipsStack stack;
  for (uint32_t n = 0; n < ClipCount; ++n) {
    blocks[n].resize(ClipSize);
    // Each block comes from a linear congruential sequence seeded from n, keeping the top byte of
    // each step, so the clips' bytes differ from one another.
    uint32_t x = n * 2654435761u + 1;
    for (char &c : blocks[n]) c = char((x = x * 1664525u + 1013904223u) >> 24);
    AddBrick(stack.PushClip(), CF_DIB, nullptr, nullptr, blocks[n].data(), ClipSize);
  }

  const std::string plainFolder = TempFolder("ql-bench-plain");
  const std::string stackFolder = TempFolder("ql-bench-stack");
  std::vector<double> floorTimes, ourTimes, floorWrite, ourSave;
  bool ok = true;
  for (int run = 0; run < 7; ++run) {
    // The plain files are deleted first, so that OPEN_ALWAYS creates them anew each run instead of
    // overwriting files that already have their size.
    for (uint32_t n = 0; n < ClipCount; ++n) DeleteFileA(PlainName(plainFolder, n).c_str());
    std::vector<void *> read;
    read.reserve(ClipCount);
    double start = bench::NowMicroseconds();
    WritePlainFiles(plainFolder, blocks);
    floorWrite.push_back(bench::NowMicroseconds() - start);
    ReadPlainFiles(plainFolder, read);
    // Timed from the same start as the writes, so the floor covers writing plus reading, as
    // ourTimes covers saving plus loading.
    floorTimes.push_back(bench::NowMicroseconds() - start);
    // The read blocks are freed outside the timing.
    for (void *b : read) GlobalFree(b);

    // The stack folder is emptied before each save, for the same reason as the plain files.
    DeleteStackFiles(stackFolder);
    // A fresh stack each run, so the load starts from an empty stack.
    auto loaded = std::make_unique<TClipsStack>();
    start = bench::NowMicroseconds();
    SaveStack(stack, stackFolder, true);
    ourSave.push_back(bench::NowMicroseconds() - start);
    LoadStack(*loaded, stackFolder, true);
    ourTimes.push_back(bench::NowMicroseconds() - start);
    // Only the count and the first clip's checksum are compared.
    ok = ok && loaded->Count() == ClipCount && loaded->Clip(0)->Checksum == stack.Clip(0)->Checksum;
  }
  bench::Note("  of which writing: " + std::to_string(int(Median(ourSave))) + " us, floor " +
              std::to_string(int(Median(floorWrite))) + " us");
  if (!ok) bench::Note("clip files: the loaded stack differs from the saved one");

  // The save+load median against the floor's median, with 1.5 as the allowed ratio.
  bench::Report("clip files: save+load 128 clips of 1 MiB", Median(ourTimes), Median(floorTimes), 1.5);

  DeleteStackFiles(stackFolder);
  RemoveDirectoryA(stackFolder.c_str());
  for (uint32_t n = 0; n < ClipCount; ++n) DeleteFileA(PlainName(plainFolder, n).c_str());
  RemoveDirectoryA(plainFolder.c_str());
  // A mismatch between the saved and the loaded stack fails the bench whatever the timings say.
  return ok ? bench::ExitCode() : 1;
}
