// The clips stack kept between runs: saved as numbered clip files at exit, loaded at start.
#include <windows.h>

#include <string>
#include <vector>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/files.h"
#include "engine/ClipFile.h"
#include "engine/ClipFileProgress.h"
#include "engine/ClipperStack.h"

namespace {

void MessageBoxInfo(const char *text) {
  MessageBoxA(nullptr, text, QLMessageCaption, MB_OK | MB_ICONINFORMATION | MB_TASKMODAL | MB_TOPMOST);
}

// Progress appears only for long runs: from 500 ms after the start.
class Progress {
 public:
  Progress(bool wanted, const char *title) : wanted_(wanted), title_(title), start_(GetTickCount()) {}
  void Update(uint64_t done, uint64_t total) {
    // Elapsed time counts from construction at the routine's start, and DWORD subtraction wraps,
    // so it stays right across a GetTickCount rollover. Updates in the first 500 ms are dropped,
    // not delayed, so a short run never shows the pop-up.
    if (!wanted_ || GetTickCount() - start_ <= 500) return;
    StackUi.progress(title_, ProgressText(done, total).c_str());
  }

 private:
  bool wanted_;
  const char *title_;
  DWORD start_;
};

}  // namespace

StackPersistenceUi DefaultStackUi() {
  return StackPersistenceUi{MessageBoxInfo, ShowStackProgressPopup, HideStackProgressPopup};
}
// The routines below reach the user only through StackUi.
StackPersistenceUi StackUi = DefaultStackUi();

std::string ProgressText(uint64_t done, uint64_t total) {
  uint64_t d = done, t = total;
  // Example: done 5000 of total 20000 scales to 50 of 200, giving 25%; a total of 0 gives 0%
  // rather than a division by zero.
  if (t > 10000) {
    d /= 100;
    t /= 100;
  }
  const uint64_t percent = t > 0 ? d * 100 / t : 0;
  return "[Info]Progress: " + std::to_string(percent) + "%";
}

void DeleteStackFiles(const std::string &folder) {
  // Every position is tried whether a file is there or not, and a failed delete is not reported.
  for (int position = MaxStackFiles - 1; position >= 0; --position)
    DeleteFileA(StackFileName(folder, uint32_t(position)).c_str());
}

void SaveStack(const TClipsStack &stack, const std::string &folder, bool showProgress) {
  Progress progress(showProgress, SavingStackTitle);
  if (!DirectoryExists(folder.c_str()) && !CreateDirectoryA(folder.c_str(), nullptr)) {
    StackUi.message((std::string(StackSaveFailedText) + "\n" + folder).c_str());
    StackUi.hide();
    return;
  }
  // Old files go first so that a shorter stack leaves no higher-numbered file behind for LoadStack
  // to pick up.
  DeleteStackFiles(folder);

  const uint32_t count = stack.Count();
  // A SaveClipsMaxCount of zero or less saves nothing, leaving the folder emptied.
  const uint32_t maxCount = SaveClipsMaxCount > 0 ? uint32_t(SaveClipsMaxCount) : 0;
  uint64_t total = 0;
  uint32_t planned = 0;
  // Same filter and cap as the save loop, so total matches what done reaches when every file is
  // written.
  for (uint32_t i = 0; i < count && planned < maxCount; ++i) {
    if (!QualifiesForSave(*stack.Clip(i))) continue;
    total += stack.Clip(i)->TotalSize;
    ++planned;
  }

  uint64_t done = 0;
  uint32_t saved = 0;
  for (uint32_t i = 0; i < count && saved < maxCount; ++i) {
    const TMultyClip &clip = *stack.Clip(i);
    if (!QualifiesForSave(clip)) continue;
    // Files are numbered by saved count: if clips 0 and 2 qualify, they become files 0 and 1.
    const std::string path = StackFileName(folder, saved);
    if (!SaveClipFile(clip, path.c_str())) {
      StackUi.message((std::string(StackSaveFailedText) + "\n" + path).c_str());
      StackUi.hide();
      return;
    }
    done += clip.TotalSize;
    ++saved;
    progress.Update(done, total);
  }
  StackUi.hide();
}

void LoadStack(TClipsStack &stack, const std::string &folder, bool showProgress) {
  Progress progress(showProgress, LoadingStackTitle);
  // A stack already holding MaxStackFiles clips or more reads no file.
  const uint32_t room = stack.Count() < MaxStackFiles ? MaxStackFiles - stack.Count() : 0;

  // First pass: the files present without a gap from 0, and their sizes for the progress total.
  std::vector<uint32_t> sizes;
  uint64_t total = 0;
  for (uint32_t position = 0; position < room; ++position) {
    HANDLE file = OpenFile(StackFileName(folder, position).c_str(), true);
    if (file == INVALID_HANDLE_VALUE) break;
    LARGE_INTEGER size;
    // A file above UINT32_MAX bytes ends the run as a missing file does.
    const bool fits = GetFileSizeEx(file, &size) && size.QuadPart <= LONGLONG(UINT32_MAX);
    CloseHandle(file);
    if (!fits) break;
    sizes.push_back(uint32_t(size.QuadPart));
    total += sizes.back();
  }

  TMultyClip loaded;
  uint64_t done = 0;
  for (uint32_t position = 0; position < sizes.size(); ++position) {
    // A failed read stops loading; clips already appended stay on the stack.
    if (!ReadClipFile(loaded, StackFileName(folder, position).c_str())) {
      StackUi.message((std::string(StackLoadFailedText) + "\n\n" + SupportContactText + "\n" +
                       SupportContact)
                          .c_str());
      StackUi.hide();
      return;
    }
    done += sizes[position];
    // A file that holds no brick (hand-made, or of names the system does not register) would put
    // an empty clip on the stack: skip it.
    if (loaded.BrickCount > 0) {
      TMultyClip *slot = stack.AppendClip();
      // A full stack ends the load without a message.
      if (!slot) break;
      TakeClip(*slot, loaded);
    }
    progress.Update(done, total);
  }
  StackUi.hide();
}
