// Loading and saving a records file of 10,000 records, against the floors of reading the same
// file and splitting it into lines, and of writing the same bytes with one WriteFile through the
// same new-file, flush and replace steps; measured alternately in one run.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/BenchReport.h"
#include "notes/RecordsFile.h"

namespace {

constexpr int RecordCount = MaxNotesCount;

class QuietHost : public TRecordsFileHost {
 public:
  std::string text;
  std::string GetEditorText() override { return text; }
  void SetEditorText(std::string_view t) override { text = t; }
  bool GetEditorModified() override { return false; }
  void SetEditorModified(bool) override {}
  void RefreshControls() override {}
  void RefreshRecordButtons() override {}
  void AutoPasteOff() override {}
  void ShowInFront() override {}
  void NotesFileLoaded(const std::string &, bool) override {}
};

std::string TempFolder() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string dir = std::string(temp) + "records-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// Texts of one to eight lines of up to 120 characters, like notes people keep.
std::vector<std::string> MakeTexts() {
  std::mt19937 random(1);
  std::uniform_int_distribution<int> lines(1, 8), length(0, 120), letter('a', 'z');
  std::vector<std::string> texts(RecordCount);
  for (std::string &text : texts) {
    for (int l = lines(random); l > 0; --l) {
      for (int n = length(random); n > 0; --n) text += static_cast<char>(letter(random));
      text += "\r\n";
    }
  }
  return texts;
}

size_t ReadAndSplit(const std::string &path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  LARGE_INTEGER size = {};
  GetFileSizeEx(file, &size);
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < got) {
    const void *cr = std::memchr(bytes.data() + pos, '\r', got - pos);
    size_t end = cr ? static_cast<const char *>(cr) - bytes.data() : got;
    lines.emplace_back(bytes.data() + pos, end - pos);
    pos = end + 1;
    if (pos < got && bytes[pos] == '\n') ++pos;
  }
  return lines.size();
}

void WriteReplace(const std::string &path, const std::string &bytes) {
  const std::string fresh = path + ".floor.tmp";
  HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD done = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  FlushFileBuffers(file);
  CloseHandle(file);
  MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

int main() {
  const std::string folder = TempFolder();
  const std::string path = folder + "\\bench.QuillClipsLib";
  const std::string floorPath = folder + "\\floor.QuillClipsLib";
  const std::vector<std::string> texts = MakeTexts();
  std::string bytes;
  for (int i = 0; i < RecordCount; ++i) records::AppendRecord(bytes, texts[i], i);
  WriteReplace(path, bytes);
  WriteReplace(floorPath, bytes);
  bench::Note("records file: " + std::to_string(RecordCount) + " records, " +
              std::to_string(bytes.size()) + " bytes");

  QuietHost host;
  TRecordsFiles files(host);
  files.SetUpFolders(folder);
  const int runs = 9;
  double loadUs = 0, loadFloorUs = 0, saveUs = 0, saveFloorUs = 0;
  std::vector<double> load, loadFloor, save, saveFloor;
  for (int round = 0; round < runs; ++round) {
    loadFloor.push_back(bench::MedianMicros(1, [&] { ReadAndSplit(path); }));
    load.push_back(bench::MedianMicros(1, [&] { files.LoadNotesFile(path); }));
    saveFloor.push_back(bench::MedianMicros(1, [&] { WriteReplace(floorPath, bytes); }));
    save.push_back(bench::MedianMicros(
        1, [&] { files.WriteNotesFile(path); }));
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  loadUs = median(load);
  loadFloorUs = median(loadFloor);
  saveUs = median(save);
  saveFloorUs = median(saveFloor);
  if (files.Store().NotesCount() != RecordCount) bench::Note("load gave a wrong count!");
  bench::Report("LoadNotesFile, 10000 records", loadUs, loadFloorUs, 2.0);
  bench::Report("WriteNotesFile, 10000 records", saveUs, saveFloorUs, 2.0);
  DeleteFileA(path.c_str());
  DeleteFileA(floorPath.c_str());
  RemoveDirectoryA(folder.c_str());
  return bench::ExitCode();
}
