// The notes browser's files: opening (the "Open" submenu, the dialogs, the command line), "Save
// as...", and the recent files.
#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/routines.h"
#include "common/routines_screen.h"
#include "notes/RecordsFile.h"
#include "notes/WhereIsYourSmile.h"
#include "notes/WhereIsYourSmileImpl.h"
#include "notes/WhereIsYourSmileRes.h"

namespace {

// Each filter entry is a display name and a pattern, each ended by a NUL. The literal's own
// terminator supplies the second NUL that ends the list. Setting nFilterIndex to 1 selects the
// first pair.
constexpr char FileDlgFilter[] = "Quillory Custom Records\0*.QuillClipsLib\0All files\0*.*\0";
constexpr char OpenFileDlgTitle[] = "Quillory - select records file to open or create";
constexpr char SaveFileDlgTitle[] = "Quillory - save records as...";
// Room for any name the dialogs give back; the path checks refuse what is too long to use.
constexpr size_t FileDlgBufferChars = 32768;
// The File menu is the main menu's first item, and the Open submenu is the first item inside it.
// MIClicked_File empties and refills that submenu.
constexpr UINT FileMenuPos = 0, OpenSubmenuPos = 0;

// Only a dot after the last backslash, slash or drive colon counts. For example,
// "C:\my.notes\list" has none and gives false, while "list.txt" (no separator, so the search
// starts at 0) gives true.
bool HasExtension(const std::string &full) {
  const size_t slash = full.find_last_of("\\/:");
  return full.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// Keeps the trailing separator: "C:\a\b.x" gives "C:\a\", and a bare "b.x" gives an empty string.
// MIClicked_File compares the result against NotesFolderSlash, so the separator has to stay.
std::string FolderOf(const std::string &path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Returns false on cancel, on a dialog error, or on an empty result. The zero-filled buffer makes
// the dialog start with no file name, and it later holds the single chosen path.
bool RunFileDialog(HWND owner, const std::string &folder, bool save, std::string &name) {
  std::vector<char> buffer(FileDlgBufferChars, '\0');
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = FileDlgFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = folder.c_str();
  if (save) {
    ofn.lpstrTitle = SaveFileDlgTitle;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN |
                OFN_ENABLESIZING | OFN_EXPLORER;
    if (!GetSaveFileNameA(&ofn)) return false;
  } else {
    ofn.lpstrTitle = OpenFileDlgTitle;
    // OFN_CREATEPROMPT lets the user name a file that does not exist once they confirm.
    // OpenNotesFile then creates it.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT | OFN_ENABLESIZING | OFN_EXPLORER;
    if (!GetOpenFileNameA(&ofn)) return false;
  }
  // Without multi-select, the buffer holds one NUL-terminated path, and assign stops at that NUL.
  name.assign(buffer.data());
  return !name.empty();
}

}  // namespace

const std::vector<std::string> &TWhereIsYourSmile::HotFiles() const { return impl_->HotFiles(); }

bool TWhereIsYourSmile::RunOpenFileDlg(std::string &name) {
  return RunFileDialog(Handle(), impl_->NotesFolder(), false, name);
}

bool TWhereIsYourSmile::RunSaveFileDlg(std::string &name) {
  return RunFileDialog(Handle(), impl_->NotesFolder(), true, name);
}

// Returns true only when the file was loaded. The order matters: resolve the name, refuse the
// trash file, save the current records, stop if that save failed, create the file if missing, then
// load. An empty path shows the open dialog, and cancelling it returns false.
bool TWhereIsYourSmile::OpenNotesFile(const std::string &path, bool addExtension, bool bringToFront) {
  // The dialog, the save and the load may show boxes: requests of other processes wait.
  TBusy busy(*this);
  std::string name = path;
  if (name.empty() && !RunOpenFileDlg(name)) return false;
  std::string full = FullPath(impl_->MakeNotesPath(name));
  // A folder is no records file, whatever extension it might be given.
  if (!UsableRecordsPath(full)) return false;
  // The extension is added only to a name that names no existing file and has none of its own. For
  // example, a missing "work" becomes "work" plus NotesFileExtension, while "work.txt" or an
  // existing "work" stays as it is.
  if (addExtension && !RegularFileExists(full) && !HasExtension(full)) full += NotesFileExtension;
  // Compared as the name finally used, in every spelling: notes and trash in one file would
  // overwrite each other at every save.
  if (SameFilePath(full, TrashFilePath())) {
    ShowTrashFileWarning();
    return false;
  }
  // Checked again because the added extension lengthened the path.
  if (!UsableRecordsPath(full)) return false;
  impl_->SaveNow();
  // Records that could not be written stay open rather than being dropped.
  if ((impl_->ModifiedFlags() & ModifiedNotes) && !ReadOnly()) return false;
  // A file that cannot be created stops the open before the current records are replaced.
  if (!RegularFileExists(full) && !impl_->CreateIfMissing(full)) return false;
  // Nothing is collected into records about to be replaced, nor while the load's boxes wait.
  SetAutoPasteMode(0);
  impl_->LoadNotesFile(full);
  SetAutoPasteMode(0);
  RefreshControls();
  if (bringToFront) ShowInFront();
  return true;
}

// Only a complete write makes the new path the current file and a recent entry. After a partial
// write, the old file stays current. Cancelling the dialog returns before any refresh.
void TWhereIsYourSmile::MIClicked_SaveAs() {
  TBusy busy(*this);
  impl_->SaveNow();
  std::string name;
  if (!RunSaveFileDlg(name)) return;
  const std::string full = FullPath(name);
  if (SameFilePath(full, TrashFilePath()))
    ShowTrashFileWarning();
  else if (!UsableRecordsPath(full))
    ShowSaveError(full);
  else if (impl_->WriteNotesFile(full) == static_cast<int>(NotesCount())) {
    impl_->TakeSavedAs(full);
    AddRecent();
  }
  SetAutoPasteMode(0);
  RenewCaption();
  RefreshControls();
}

// The recent list is updated before it is joined, so the stored list already holds this path.
void TWhereIsYourSmile::AddRecent() {
  const std::string path = NotesFilePath();
  SetPropString(QLNotesSubkey, "NotesFilePath", path.c_str());
  recent_.Add(path);
  SetPropString(QLNotesSubkey, "RecentNotesFiles", recent_.Joined().c_str());
}

void TWhereIsYourSmile::NotesFileLoaded(const std::string &path, bool invalid) {
  // After an invalid file the stored list keeps it until the next AddRecent.
  if (invalid)
    recent_.Remove(path);
  else
    AddRecent();
  RenewCaption();
}

// Runs each time the File menu opens. Each item's tag is its index into HotFiles or RecentFiles,
// and that index is read back at click time. The current file gets a check mark.
void TWhereIsYourSmile::MIClicked_File() {
  HMENU file = GetSubMenu(MainMenu, FileMenuPos);
  HMENU open = GetSubMenu(file, OpenSubmenuPos);
  ClearDynamicItems(open);
  const int width = DefaultCaptionWidth();
  const std::string current = NotesFilePath();
  auto add = [&](const std::string &caption, int tag, const std::string &path, TNotesMenuHandler handler) {
    const UINT id = AddHandlerItem(open, caption, tag, -1, "", std::move(handler));
    // An id of 0 means no free command id was available, so nothing is checked.
    if (id && SameFileName(path, current)) CheckMenuItem(open, id, MF_BYCOMMAND | MF_CHECKED);
  };
  const std::vector<std::string> &hot = HotFiles();
  for (size_t i = 0; i < hot.size(); ++i)
    add(ShortenCaption(FileCaption(hot[i], false), width), static_cast<int>(i), hot[i],
        [this](int tag) { MIClicked_OpenHotFile(tag); });
  if (!hot.empty()) AddMenuSeparator(open, -1);
  // Entries for files no longer on disk are dropped first, so the tags match the list the click
  // handler reads.
  recent_.Prune(RegularFileExists);
  const std::vector<std::string> &recent = RecentFiles();
  for (size_t i = 0; i < recent.size(); ++i) {
    const std::string folder = FolderOf(recent[i]);
    // Files in the notes folder show only their name; files elsewhere show their folder as well.
    const std::string caption = SameFileName(folder, impl_->NotesFolderSlash())
                                    ? ShortenCaption(FileCaption(recent[i], false), width)
                                    : ShortenPath(folder + FileCaption(recent[i], false), width);
    add(caption, static_cast<int>(i), recent[i], [this](int tag) { MIClicked_OpenRecentFile(tag); });
  }
  if (!recent.empty()) AddMenuSeparator(open, -1);
  AddHandlerItem(open, "Other (new, custom)", -1, -1, "", [this](int) { MIClicked_OpenFile(); });
  EnableMenuItem(file, OpenSubmenuPos, MF_BYPOSITION | MF_ENABLED);
  // Save is enabled only when there are unsaved notes changes and the store is writable.
  EnableMenuCommand(IDM_FILE_SAVE, (impl_->ModifiedFlags() & ModifiedNotes) && !ReadOnly());
  EnableMenuCommand(IDM_FILE_SAVEAS, true);
}

void TWhereIsYourSmile::MIClicked_OpenHotFile(int tag) {
  // The list may have changed since the menu was built; an index out of range does nothing.
  if (tag < 0 || static_cast<size_t>(tag) >= HotFiles().size()) return;
  const std::string path = HotFiles()[static_cast<size_t>(tag)];
  // Hot files may be given the extension; recent files are opened exactly as they were stored.
  OpenNotesFile(path, true, false);
}

void TWhereIsYourSmile::MIClicked_OpenRecentFile(int tag) {
  if (tag < 0 || static_cast<size_t>(tag) >= RecentFiles().size()) return;
  const std::string path = RecentFiles()[static_cast<size_t>(tag)];
  OpenNotesFile(path, false, false);
}

void TWhereIsYourSmile::MIClicked_OpenFile() { OpenNotesFile("", true, false); }
