// Registry routines: every value of ours is written with the same small set of encodings
// (boolean = 1 byte, integer/float = 4 bytes, all REG_NONE; strings REG_SZ). Readers never
// look at the stored type and never create keys.
#pragma once
#include <windows.h>
#include <string>

inline constexpr char RegistryKeyClass[] = "Tallowmere Registry";

// 64-bit Windows keeps two registry views. Quillory's settings live in the 32-bit programs' view;
// the 64-bit file browser finds its folder in the 64-bit one. Every routine here and in
// registry_shell.h works in the view this thread has chosen: by default the 32-bit one, also in
// the 64-bit QuillFolder.dll, so that both file browsers and Quillory share one set of settings.
class TRegistryView {
 public:
  explicit TRegistryView(REGSAM view);  // KEY_WOW64_32KEY or KEY_WOW64_64KEY
  ~TRegistryView();
  TRegistryView(const TRegistryView &) = delete;
  TRegistryView &operator=(const TRegistryView &) = delete;

 private:
  REGSAM previous_;
};
// The view flag to add to every access mask.
REGSAM RegViewAccess();
// True on 64-bit Windows (a 32-bit process there runs under WOW64), where both views exist.
bool WindowsHas64BitView();

bool RegOpenKeyCreate(HKEY root, const char *path, bool create, HKEY &key);
bool RegDeleteKeyTree(HKEY root, const char *path);
DWORD RegValueSize(HKEY root, const char *path, const char *name);

// nullptr when the value is missing or empty; otherwise a block of the value's size with its
// last byte forced to zero. Free with delete[].
char *RegReadStringAlloc(HKEY root, const char *path, const char *name);
bool RegReadString(HKEY root, const char *path, const char *name, std::string &out);
std::string RegReadStringDef(HKEY root, const char *path, const char *name, const std::string &def);
// A string into a fixed buffer: the first size-1 characters at most, always zero-terminated.
bool RegReadStringBuffer(HKEY root, const char *path, const char *name, DWORD size, char *buffer);

bool RegReadBool(HKEY root, const char *path, const char *name, bool &out);
bool RegReadInt(HKEY root, const char *path, const char *name, int &out);
bool RegReadBoolDef(HKEY root, const char *path, const char *name, bool def);
int RegReadIntDef(HKEY root, const char *path, const char *name, int def);
bool RegReadBuffer(HKEY root, const char *path, const char *name, DWORD size, void *buffer);

bool RegWriteBool(HKEY root, const char *path, const char *name, bool create, bool value);
bool RegWriteInt(HKEY root, const char *path, const char *name, bool create, int value);
bool RegWriteString(HKEY root, const char *path, const char *name, bool create, const char *value);
bool RegWriteBinary(HKEY root, const char *path, const char *name, bool create, const void *data, DWORD size);
