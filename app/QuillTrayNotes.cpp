#include "app/QuillTrayNotes.h"

#include "app/Quill.h"
#include "notes/WhereIsYourSmile.h"

// The notes browser fills these in as it grows its records; until then it holds no records.
namespace traynotes {

uint32_t NotesCount() { return 0; }
bool ReadOnly() { return false; }
std::string FileCaption() { return ""; }
void BuildNotesMenu(HMENU, int, bool, HIMAGELIST, std::function<void(int)>) {}
void ClearNotesMenu(HMENU) {}
std::string MenuItemHint(UINT) { return ""; }
bool RunMenuCommand(UINT) { return false; }
void SelectNote(uint32_t, bool, bool) {}
std::string GetNoteText(uint32_t) { return ""; }
void AppendNote(const std::string &) {}
void ShowInFront() {
  if (quill::NotesWindow && quill::NotesWindow->Handle()) {
    ShowWindow(quill::NotesWindow->Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(quill::NotesWindow->Handle());
  }
}
// Comes with opening files and automatic pasting into records.
void NewRecordFromClipboard() {}

}  // namespace traynotes
