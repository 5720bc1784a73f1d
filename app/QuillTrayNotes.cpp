/*
 * Forwards the tray menu's requests to the notes browser, each through Browser(), which gives the
 * global notes window only while it exists and has a window handle. When there is none, each call
 * falls back: counts are 0, the file counts as read-only, texts and hints are empty, menus are
 * left as they are and commands are not run. FileCaption takes the browser's caption of the notes
 * file and, when that is empty, the file's bare name.
 */
#include "app/QuillTrayNotes.h"

#include "app/Quill.h"
#include "notes/WhereIsYourSmile.h"

namespace traynotes {
namespace {
TWhereIsYourSmile *Browser() {
  return quill::NotesWindow && quill::NotesWindow->Handle() ? quill::NotesWindow : nullptr;
}
// The records file's name without folder and extension.
std::string NameOnly(const std::string &path) {
  const size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  // dot > 0 keeps a name that starts with its only dot whole; for example
  // "C:\x\Bench.QuillClipsLib" gives "Bench", while ".cfg" stays ".cfg".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}
}  // namespace

uint32_t NotesCount() { return Browser() ? Browser()->NotesCount() : 0; }
bool ReadOnly() { return Browser() ? Browser()->ReadOnly() : true; }
std::string FileCaption() {
  if (!Browser()) return "";
  const std::string caption = Browser()->FileCaption(Browser()->NotesFilePath(), false);
  return caption.empty() ? NameOnly(Browser()->NotesFilePath()) : caption;
}
void BuildNotesMenu(HMENU menu, int imageIndex, bool markCurrent, HIMAGELIST images,
                    std::function<void(int)> click) {
  if (Browser()) Browser()->BuildNotesMenu(menu, imageIndex, markCurrent, std::move(click), images);
}
void ClearNotesMenu(HMENU menu) {
  if (Browser()) Browser()->ClearDynamicItems(menu);
}
std::string MenuItemHint(UINT command) { return Browser() ? Browser()->MenuItemHint(command) : ""; }
bool RunMenuCommand(UINT command) {
  // Ids below 1000 belong to the tray menu itself, so they are left to the caller; record items
  // reach the browser as a WM_COMMAND sent synchronously.
  if (!Browser() || command < 1000) return false;
  SendMessageA(Browser()->Handle(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return true;
}
void SelectNote(uint32_t position, bool keepEdits, bool bringToFront) {
  if (Browser()) Browser()->SelectNote(position, keepEdits, bringToFront);
}
std::string GetNoteText(uint32_t position) { return Browser() ? Browser()->GetNoteText(position) : ""; }
void AppendNote(const std::string &text) {
  if (Browser()) Browser()->AppendNote(text);
}
void ShowInFront() {
  if (Browser()) Browser()->ShowInFront();
}
void NewRecordFromClipboard() {
  if (Browser()) Browser()->NewRecordFromClipboard(true);
}

}  // namespace traynotes
