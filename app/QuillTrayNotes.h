// What the tray menu needs of the notes browser, in one place: the records submenus, the notes
// file's caption and the records' texts.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>

namespace traynotes {

uint32_t NotesCount();
bool ReadOnly();
// Name of the current records file without folder and extension.
std::string FileCaption();
// Appends one item per record; `click` receives the record's number.
void BuildNotesMenu(HMENU menu, int imageIndex, bool markCurrent, HIMAGELIST images,
                    std::function<void(int)> click);
// Empties a menu that BuildNotesMenu filled (its command ids are handed out again).
void ClearNotesMenu(HMENU menu);
// Hint and click of an item BuildNotesMenu made; "" / false for other ids.
std::string MenuItemHint(UINT command);
bool RunMenuCommand(UINT command);
void SelectNote(uint32_t position, bool keepEdits, bool bringToFront);
std::string GetNoteText(uint32_t position);
void AppendNote(const std::string &text);
void ShowInFront();
// A new record at the end from the clipboard's text.
void NewRecordFromClipboard();

}  // namespace traynotes
