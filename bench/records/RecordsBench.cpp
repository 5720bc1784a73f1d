// Loading and saving a records file of 10,000 records, against the floors of reading the same
// file and splitting it into lines, and of writing the same bytes with one WriteFile through the
// same new-file, flush and replace steps; measured alternately in one run. The load is measured
// on the store with its files alone and through the hidden notes window's OpenNotesFile.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/Quill.h"
#include "bench/support/BenchReport.h"
#include "notes/RecordsFile.h"
#include "notes/WhereIsYourSmile.h"
#include "settings/props.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/TestPaths.h"

namespace {

// Every count check after loading compares against this same constant.
constexpr int RecordCount = MaxNotesCount;

// Host that keeps the editor text in a string, reports it never modified and ignores every other
// call, so loading and saving drive no controls.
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

// A per-process folder under the temp path. GetTempPathA ends its path with a backslash, so the
// name is appended directly. An existing folder is reused.
std::string TempFolder() {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string dir = std::string(temp) + "records-bench-" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// Texts of one to eight lines of up to 120 characters, like notes people keep.
std::vector<std::string> MakeTexts() {
  // Seed 1 makes every run generate the same texts, so the file's size and content repeat between
  // runs.
  std::mt19937 random(1);
  // A line may be empty (length 0). Each line ends with CRLF, so lengths 5 and 0 give five
  // letters, CRLF, CRLF.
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

// Floor for loading: one ReadFile of the whole file, then string_views of its lines without
// copying them. Returns the line count.
size_t ReadAndSplit(const std::string &path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  LARGE_INTEGER size = {};
  GetFileSizeEx(file, &size);
  // Sized from GetFileSizeEx; only the `got` bytes actually read are split.
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  std::vector<std::string_view> lines;
  size_t pos = 0;
  // Splits at each CR and skips an LF right after it. "ab\r\ncd" gives "ab" (pos 2, then 3, then
  // 4), then "cd" ending at got. A final CRLF adds no empty line, since pos then equals got.
  while (pos < got) {
    const void *cr = std::memchr(bytes.data() + pos, '\r', got - pos);
    size_t end = cr ? static_cast<const char *>(cr) - bytes.data() : got;
    lines.emplace_back(bytes.data() + pos, end - pos);
    pos = end + 1;
    if (pos < got && bytes[pos] == '\n') ++pos;
  }
  return lines.size();
}

// Floor for saving: writes everything to a new side file, flushes it to disk, then moves it over
// the target with write-through.
void WriteReplace(const std::string &path, const std::string &bytes) {
  const std::string fresh = path + ".floor.tmp";
  // CREATE_NEW fails if the side file exists; the move at the end removes it, so consecutive calls
  // do not collide.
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
  // Default registry and properties, so settings left by other runs do not change the figures.
  testsupport::ResetProgramRegistry();
  ResetPropertiesToDefaults();
  const std::string folder = TempFolder();
  // The window's files live in ClipsLib beside the program.
  quill::MainBinDir = folder;
  const std::string lib = folder + "\\ClipsLib";
  CreateDirectoryA(lib.c_str(), nullptr);
  const std::string path = folder + "\\bench.QuillClipsLib";
  const std::string windowPath = lib + "\\window.QuillClipsLib";
  const std::string floorPath = folder + "\\floor.QuillClipsLib";
  const std::vector<std::string> texts = MakeTexts();
  std::string bytes;
  // The same bytes go to three files: the store loads and saves `path`, the write floor replaces
  // `floorPath`, and the window opens `windowPath`.
  for (int i = 0; i < RecordCount; ++i) records::AppendRecord(bytes, texts[i], i);
  WriteReplace(path, bytes);
  WriteReplace(floorPath, bytes);
  WriteReplace(windowPath, bytes);
  bench::Note("records file: " + std::to_string(RecordCount) + " records, " +
              std::to_string(bytes.size()) + " bytes");

  // Any message box would be a fault of the run: answered, and reported below.
  testsupport::MessageBoxWatcher boxes(GetCurrentProcessId(), IDOK);
  TWhereIsYourSmile window;
  quill::NotesWindow = &window;
  if (!window.Create(false)) {
    bench::Note("the notes window was not created");
    return 1;
  }
  QuietHost host;
  // files works through the quiet host only.
  TRecordsFiles files(host);
  files.SetUpFolders(folder);
  const int runs = 9;
  double loadUs = 0, loadFloorUs = 0, saveUs = 0, saveFloorUs = 0;
  std::vector<double> load, loadFloor, save, saveFloor, windowLoad, windowFloor;
  bool windowLoaded = true;
  // Each round runs all six timings once in a fixed order, so each figure alternates with its
  // floor. Nine rounds put each median at the fifth smallest.
  for (int round = 0; round < runs; ++round) {
    loadFloor.push_back(bench::MedianMicros(1, [&] { ReadAndSplit(path); }));
    load.push_back(bench::MedianMicros(1, [&] { files.LoadNotesFile(path); }));
    windowFloor.push_back(bench::MedianMicros(1, [&] { ReadAndSplit(windowPath); }));
    windowLoad.push_back(bench::MedianMicros(1, [&] {
      // The call comes before &&, so it runs every round; windowLoaded stays true only if every
      // open succeeded.
      windowLoaded = window.OpenNotesFile(windowPath, false, false) && windowLoaded;
    }));
    saveFloor.push_back(bench::MedianMicros(1, [&] { WriteReplace(floorPath, bytes); }));
    save.push_back(bench::MedianMicros(
        1, [&] { files.WriteNotesFile(path); }));
  }
  // Takes the vector by value, so sorting leaves the recorded orders intact.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  loadUs = median(load);
  loadFloorUs = median(loadFloor);
  saveUs = median(save);
  saveFloorUs = median(saveFloor);
  // Checked once after all rounds, on the state the last load left.
  if (files.Store().NotesCount() != RecordCount) bench::Note("load gave a wrong count!");
  // Besides the count, the last record's text must match the last generated text.
  if (!windowLoaded || window.NotesCount() != RecordCount || window.GetNoteText(RecordCount - 1) != texts.back())
    bench::Note("the notes window did not load the file!");
  // Only the first box's text is printed.
  if (boxes.Count() != 0) bench::Note("message boxes appeared: " + boxes.Texts().front());
  bench::Report("LoadNotesFile, 10000 records", loadUs, loadFloorUs, 2.0);
  bench::Report("OpenNotesFile into the hidden notes window, 10000 records", median(windowLoad),
                median(windowFloor), 2.0);
  bench::Report("WriteNotesFile, 10000 records", saveUs, saveFloorUs, 2.0);
  // Teardown: the window and the NotesWindow pointer first, then the files, the folder and the
  // registry.
  window.DestroyWnd();
  quill::NotesWindow = nullptr;
  DeleteFileA(path.c_str());
  DeleteFileA(floorPath.c_str());
  testsupport::RemoveTree(folder);
  testsupport::ResetProgramRegistry();
  return bench::ExitCode();
}
