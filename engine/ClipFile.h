// Clip files: one clip in a file (".qlsi" single clips), and the clips stack kept between runs as
// one file per clip ("00000000.TheClip", ... in the folder "ClipsStack" beside the program).
#pragma once
#include <cstdint>
#include <string>

#include "engine/ClipperClip.h"

inline constexpr char ClipFileExtension[] = ".qlsi";
inline constexpr uint32_t MaxStackFiles = 256;

// Writes the clip's significant bricks, head first. True when the whole file was written; the file
// then holds exactly those bytes, also when it replaced a longer one.
bool SaveClipFile(const TMultyClip &clip, const char *path);
// Resets the clip and reads the file into it: the bricks come out in reverse file order (each is
// added at the head). A file that is not a sound clip file, or that names a format whose data is
// not a plain memory block, is refused as a whole: false, and the clip is left empty.
bool ReadClipFile(TMultyClip &clip, const char *path);
// Whether the stack save writes this clip: it has significant bricks and, with
// LimitClipsSizeOnSave, a TotalSize within SaveClipsMaxSize megabytes.
bool QualifiesForSave(const TMultyClip &clip);
// Moves every brick and field of `from` into `to` (which is reset first); `from` is left empty.
void TakeClip(TMultyClip &to, TMultyClip &from);

// "<folder>\0000001F.TheClip"
std::string StackFileName(const std::string &folder, uint32_t position);

class TClipsStack;
// Saves the qualifying clips from the top, at most SaveClipsMaxCount, as files numbered without
// gaps; older stack files are deleted first.
void SaveStack(const TClipsStack &stack, const std::string &folder, bool showProgress);
// Appends the stack files 0, 1, ... (as many as there are free slots) below the clips in use;
// stops at the first missing file and, with a message, at the first unreadable one. Clearing the
// stack first is the caller's (it owns ClearStack).
void LoadStack(TClipsStack &stack, const std::string &folder, bool showProgress);
// Deletes the files numbered 255 down to 0; missing ones are ignored.
void DeleteStackFiles(const std::string &folder);

// What the stack routines show the user. Tests replace these; the defaults are message boxes and
// the pop-up window.
struct StackPersistenceUi {
  void (*message)(const char *text);                  // information box, "Quillory Vorn"
  void (*progress)(const char *title, const char *body);  // body "[Info]Progress: N%"
  void (*hide)();                                     // HidePopup
};
extern StackPersistenceUi StackUi;
StackPersistenceUi DefaultStackUi();
// "[Info]Progress: N%" for `done` of `total` bytes.
std::string ProgressText(uint64_t done, uint64_t total);

inline constexpr char StackSaveFailedText[] = "Disk is full or read only. Can not save clips stack:";
inline constexpr char StackLoadFailedText[] =
    "Can not load saved clips stack item. File read problem or stack was not correctly saved.";
inline constexpr char SupportContactText[] = "Contact for support:";
inline constexpr char SupportContact[] = "support@quillory.example";
inline constexpr char SavingStackTitle[] = "Saving clips stack";
inline constexpr char LoadingStackTitle[] = "Loading clips stack";
// LoadClipFile's failure message: this text, LF CR, then the path.
inline constexpr char ClipFileLoadFailedText[] = "Can load clip from file:";
