// Every icon group of Quillory.exe shows its own pictures: the images of each group are those of
// its .ico file, and no two groups share an image.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/TestPaths.h"

namespace {

#pragma pack(push, 2)
// Packed to 2-byte alignment so its 14 bytes match one directory record of an RT_GROUP_ICON
// exactly; the final WORD is the id of the RT_ICON resource that holds the image.
struct GroupEntry {  // one image of an RT_GROUP_ICON
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
// Sixteen packed bytes per record; where a group record ends in an id, the .ico record ends in a
// byte offset from the start of the file to the image data.
struct FileEntry {  // one image of an .ico file
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes, offset;
};
#pragma pack(pop)

// Returns a copy of the resource bytes, or an empty vector when it is not found or cannot be
// locked, so a missing image simply compares unequal.
std::vector<char> Resource(HMODULE module, LPCSTR name, LPCSTR type) {
  HRSRC found = FindResourceA(module, name, type);
  if (!found) return {};
  const char *bytes = static_cast<const char *>(LockResource(LoadResource(module, found)));
  return bytes ? std::vector<char>(bytes, bytes + SizeofResource(module, found)) : std::vector<char>{};
}

// Reads the image count from byte 4 of the 6-byte header, then one 14-byte record per image. The
// loop stops early if the directory is shorter than the count claims: count 3 in a 40-byte
// directory gives two ids, since 6+2*14=34 fits but 6+3*14=48 does not.
std::vector<WORD> GroupImages(HMODULE module, LPCSTR group) {
  const std::vector<char> dir = Resource(module, group, RT_GROUP_ICON);
  std::vector<WORD> ids;
  if (dir.size() < 6) return ids;
  WORD count = 0;
  std::memcpy(&count, dir.data() + 4, 2);
  for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(GroupEntry) <= dir.size(); ++i) {
    GroupEntry e;
    std::memcpy(&e, dir.data() + 6 + i * sizeof(GroupEntry), sizeof e);
    ids.push_back(e.id);
  }
  return ids;
}

// Parses the same 6-byte header, then uses each 16-byte record's offset and size to cut that image
// out of the file; an unreadable file yields no images.
std::vector<std::vector<char>> FileImages(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<char>> images;
  if (file.size() < 6) return images;
  WORD count = 0;
  std::memcpy(&count, file.data() + 4, 2);
  for (WORD i = 0; i < count && 6 + (i + 1) * sizeof(FileEntry) <= file.size(); ++i) {
    FileEntry e;
    std::memcpy(&e, file.data() + 6 + i * sizeof(FileEntry), sizeof e);
    // The size test uses subtraction so offset plus size cannot overflow. A bad record ends the
    // list, and the images after it are dropped too.
    if (e.offset > file.size() || e.bytes > file.size() - e.offset) break;
    images.emplace_back(file.begin() + e.offset, file.begin() + e.offset + e.bytes);
  }
  return images;
}

// Integer ids become "#n" strings so that named and numbered groups fit one vector; returning TRUE
// continues the enumeration.
BOOL CALLBACK CollectGroup(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  auto &names = *reinterpret_cast<std::vector<std::string> *>(param);
  names.push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<UINT_PTR>(name)) : name);
  return TRUE;
}

TEST(ProgramIcons, EveryGroupShowsTheImagesOfItsOwnFile) {
  const std::string exe = testsupport::DeliverablesDir() + "\\Quillory.exe";
  // Loading as a data file lets the resources be read without running any of the module's code.
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr) << exe;

  std::vector<std::string> groups;
  EnumResourceNamesA(module, RT_GROUP_ICON, CollectGroup, reinterpret_cast<LONG_PTR>(&groups));
  ASSERT_GE(groups.size(), 7u);
  EXPECT_EQ(groups.front(), "APPICON");  // the shell shows the first group as the program's icon

  // Maps each RT_ICON id to the first group that listed it. A failed emplace means a later group
  // reuses that id, and owner[id] then names the earlier group.
  std::map<WORD, std::string> owner;
  for (const std::string &group : groups)
    for (WORD id : GroupImages(module, group.c_str()))
      EXPECT_TRUE(owner.emplace(id, group).second) << group << " and " << owner[id] << " share image " << id;

  const std::string source = testsupport::HostToWinePath(QL_SOURCE_DIR);
  const struct {
    const char *group;
    const char *file;
  } files[] = {
      {"APPICON", "res\\Quillory.ico"},
      {"TRAYICON_DEFAULT", "res\\TrayIcon_Default.ico"},
      {"TRAYICON_DESIGNER", "res\\TrayIcon_Designer.ico"},
      {"TRAYICON_CODER", "res\\TrayIcon_Coder.ico"},
      {"TRAYICON_PLANETEXTMODE", "res\\TrayIcon_PlaneTextMode.ico"},
      {"TRAYICON_PAUSED", "res\\TrayIcon_Paused.ico"},
      {"ICON_OPTIONS", "res\\Options.ico"},
  };
  // Images are paired by position, so the group's i-th record must match the file's i-th image
  // byte for byte.
  for (const auto &f : files) {
    SCOPED_TRACE(f.group);
    const std::vector<WORD> ids = GroupImages(module, f.group);
    const std::vector<std::vector<char>> images = FileImages(source + "\\" + f.file);
    ASSERT_FALSE(images.empty()) << f.file;
    // Asserting equal counts first keeps the index into images within range.
    ASSERT_EQ(ids.size(), images.size());
    for (size_t i = 0; i < ids.size(); ++i)
      EXPECT_TRUE(Resource(module, MAKEINTRESOURCEA(ids[i]), RT_ICON) == images[i]) << "image " << i;
  }
  FreeLibrary(module);
}

}  // namespace
