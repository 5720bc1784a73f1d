/*
 * Reads and writes settings in the registry view chosen per thread: g_view holds that view and is
 * added to every access mask. TRegistryView sets the view for a scope and restores the old one, so
 * scopes nest. Readers build on RegReadBuffer, which opens keys with query access only and trims
 * larger values to the requested size. Writers go through WriteValue and RegOpenKeyCreate with
 * full access, creating keys when asked. RegDeleteKeyTree removes a key depth first and deletes it
 * in the chosen view.
 */
#include "common/registry.h"

#include <memory>
#include <vector>

namespace {

#ifdef _WIN64
// The settings were written by the 32-bit program: without this a 64-bit process would not see them.
thread_local REGSAM g_view = KEY_WOW64_32KEY;
#else
// A 32-bit process sees the 32-bit view by default (and the only one on 32-bit Windows).
thread_local REGSAM g_view = 0;
#endif

// Reads never create keys and need no more than query access.
HKEY OpenForQuery(HKEY root, const char *path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_QUERY_VALUE | g_view, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

// RegDeleteKeyExA is missing on 32-bit Windows XP, which has one view only.
LONG DeleteKeyInView(HKEY root, const char *path) {
  // With no view flag the plain delete serves; otherwise RegDeleteKeyExA is looked up once, and
  // the plain delete is used when that lookup found nothing.
  if (g_view == 0) return RegDeleteKeyA(root, path);
  using DeleteKeyEx = LONG(WINAPI *)(HKEY, LPCSTR, REGSAM, DWORD);
  static const auto deleteKeyEx = reinterpret_cast<DeleteKeyEx>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
  return deleteKeyEx ? deleteKeyEx(root, path, g_view, 0) : RegDeleteKeyA(root, path);
}

bool WriteValue(HKEY root, const char *path, const char *name, bool create, DWORD type,
                const void *data, DWORD size) {
  HKEY key;
  if (!RegOpenKeyCreate(root, path, create, key)) return false;
  const LONG rc = RegSetValueExA(key, name, 0, type, static_cast<const BYTE *>(data), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

// Saves the thread's current view for the destructor, so nested scopes unwind in reverse order.
TRegistryView::TRegistryView(REGSAM view) : previous_(g_view) { g_view = view; }
TRegistryView::~TRegistryView() { g_view = previous_; }
REGSAM RegViewAccess() { return g_view; }

bool WindowsHas64BitView() {
#ifdef _WIN64
  return true;
#else
  // IsWow64Process is missing on the first Windows XP releases: those are all 32-bit.
  using IsWow64 = BOOL(WINAPI *)(HANDLE, PBOOL);
  const auto isWow64 = reinterpret_cast<IsWow64>(
      reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "IsWow64Process")));
  BOOL wow64 = FALSE;
  // FALSE when the function is missing or fails, so in a 32-bit build only a WOW64 process reports
  // true.
  return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
#endif
}

bool RegOpenKeyCreate(HKEY root, const char *path, bool create, HKEY &key) {
  key = nullptr;
  LONG rc;
  if (create) {
    DWORD disposition = 0;
    rc = RegCreateKeyExA(root, path, 0, const_cast<char *>(RegistryKeyClass), REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS | g_view, nullptr, &key, &disposition);
  } else {
    rc = RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS | g_view, &key);
  }
  // A failed call leaves key null, so there is no handle to close.
  if (rc != ERROR_SUCCESS) key = nullptr;
  return rc == ERROR_SUCCESS;
}

bool RegDeleteKeyTree(HKEY root, const char *path) {
  if (!path) return false;
  HKEY key;
  if (!RegOpenKeyCreate(root, path, false, key)) return false;

  // The longest subkey name length in characters, without its terminator; one more is added for it
  // below.
  DWORD longest = 0;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
  std::vector<char> name(longest + 1);

  bool childFailed = false;
  LONG enumResult;
  for (;;) {
    DWORD len = static_cast<DWORD>(name.size());
    // Always index 0: each pass deletes the subkey it found.
    enumResult = RegEnumKeyExA(key, 0, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (enumResult != ERROR_SUCCESS) break;
    // The recursion opens the child relative to this key, so the child's name alone is its path. A
    // failed child stops the loop, because index 0 would find it again on every pass.
    if (!RegDeleteKeyTree(key, name.data())) {
      childFailed = true;
      break;
    }
  }
  RegCloseKey(key);
  // Any enumeration error other than running out of subkeys also fails, and the key itself is
  // deleted only once it is empty.
  if (childFailed || enumResult != ERROR_NO_MORE_ITEMS) return false;
  return DeleteKeyInView(root, path) == ERROR_SUCCESS;
}

DWORD RegValueSize(HKEY root, const char *path, const char *name) {
  HKEY key = OpenForQuery(root, path);
  if (!key) return 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) size = 0;
  RegCloseKey(key);
  return size;
}

char *RegReadStringAlloc(HKEY root, const char *path, const char *name) {
  const DWORD size = RegValueSize(root, path, name);
  // Zero covers both a missing value and an empty one.
  if (size == 0) return nullptr;
  char *buffer = new char[size];
  if (!RegReadBuffer(root, path, name, size, buffer)) {
    delete[] buffer;
    return nullptr;
  }
  // Forces termination even when the writer stored no terminator; e.g. "abc" stored in 3 bytes
  // without its zero comes back as "ab".
  buffer[size - 1] = '\0';
  return buffer;
}

bool RegReadString(HKEY root, const char *path, const char *name, std::string &out) {
  std::unique_ptr<char[]> text(RegReadStringAlloc(root, path, name));
  if (!text) return false;
  out = text.get();
  return true;
}

std::string RegReadStringDef(HKEY root, const char *path, const char *name, const std::string &def) {
  std::string text;
  return RegReadString(root, path, name, text) ? text : def;
}

bool RegReadStringBuffer(HKEY root, const char *path, const char *name, DWORD size, char *buffer) {
  if (!RegReadBuffer(root, path, name, size, buffer)) return false;
  // A longer string read through RegReadBuffer keeps its first size bytes, and the last of those
  // is overwritten, so a buffer of 8 holds at most 7 characters.
  buffer[size - 1] = '\0';
  return true;
}

bool RegReadBool(HKEY root, const char *path, const char *name, bool &out) {
  BYTE value = 0;
  // Reads only the first byte, so a 4-byte integer value read as a boolean tests its low byte: 256
  // reads as false.
  if (!RegReadBuffer(root, path, name, 1, &value)) return false;
  out = value != 0;
  return true;
}

bool RegReadInt(HKEY root, const char *path, const char *name, int &out) {
  int value = 0;
  if (!RegReadBuffer(root, path, name, sizeof value, &value)) return false;
  // A shorter value (a 1-byte boolean read as integer) fills only its own bytes.
  out = value;
  return true;
}

bool RegReadBoolDef(HKEY root, const char *path, const char *name, bool def) {
  bool value;
  return RegReadBool(root, path, name, value) ? value : def;
}

int RegReadIntDef(HKEY root, const char *path, const char *name, int def) {
  int value;
  return RegReadInt(root, path, name, value) ? value : def;
}

bool RegReadBuffer(HKEY root, const char *path, const char *name, DWORD size, void *buffer) {
  if (!buffer || size < 1) return false;
  HKEY key = OpenForQuery(root, path);
  if (!key) return false;
  DWORD got = size;
  LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, static_cast<BYTE *>(buffer), &got);
  if (rc == ERROR_MORE_DATA) {
    // The value is larger than asked for: read it whole and keep the leading bytes.
    std::vector<BYTE> whole(got);
    rc = RegQueryValueExA(key, name, nullptr, nullptr, whole.data(), &got);
    // Only the requested size is copied out, so the caller's buffer never receives more than size
    // bytes.
    if (rc == ERROR_SUCCESS) memcpy(buffer, whole.data(), size);
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

bool RegWriteBool(HKEY root, const char *path, const char *name, bool create, bool value) {
  const BYTE b = value ? 1 : 0;
  // A boolean is stored as one REG_NONE byte, matching RegReadBool's one-byte read.
  return WriteValue(root, path, name, create, REG_NONE, &b, 1);
}

bool RegWriteInt(HKEY root, const char *path, const char *name, bool create, int value) {
  return WriteValue(root, path, name, create, REG_NONE, &value, sizeof value);
}

bool RegWriteString(HKEY root, const char *path, const char *name, bool create, const char *value) {
  // A null string is stored as an empty one; the size counts the terminator.
  if (!value) value = "";
  return WriteValue(root, path, name, create, REG_SZ, value, static_cast<DWORD>(strlen(value) + 1));
}

bool RegWriteBinary(HKEY root, const char *path, const char *name, bool create, const void *data,
                    DWORD size) {
  return WriteValue(root, path, name, create, REG_NONE, data, size);
}
