/*
 * Checks what installing the program writes to the registry: two file types, the folder's class,
 * one namespace junction, its approval and the engine's command values. Each expected string is
 * compared as a REG_SZ with its terminating null. ExpectNoShellRegistration checks that all of
 * these keys are gone.
 */
#include "tests/support/ShellRegistrationExpectations.h"

#include <windows.h>
#include <gtest/gtest.h>

#include "common/QLCoreDefs.h"
#include "tests/support/RegistryRoot.h"

namespace testsupport {

std::string FolderClassKey() { return std::string("CLSID\\") + QLFolderClsid; }

std::string JunctionKey(const std::string &place) {
  return std::string(ExplorerKeyPath) + "\\" + place + "\\Namespace\\" + QLFolderClsid;
}

void ExpectString(HKEY root, const std::string &path, const char *name, const std::string &text) {
  const auto raw = ReadRawValue(root, path, name);
  // A null name stands for the key's default value, shown as "(default)" in messages.
  const std::string where = path + " [" + (name ? name : "(default)") + "]";
  // ASSERT_TRUE only leaves this call, so the caller's loop still checks the remaining rows.
  ASSERT_TRUE(raw.has_value()) << where << " is missing";
  EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ)) << where;
  // REG_SZ data is stored with its terminating null, so one is appended before comparing.
  EXPECT_EQ(raw->bytes, text + std::string(1, '\0')) << where;
}

void ExpectShellRegistration(const std::string &programPath, const std::string &place) {
  // The program's folder is the path up to its last backslash: "C:\Q\ql.exe" gives "C:\Q". Command
  // lines quote the full path.
  const std::string folder = programPath.substr(0, programPath.find_last_of('\\'));
  const std::string program = "\"" + programPath + "\"";
  const std::string cls = FolderClassKey();
  const HKEY CR = HKEY_CLASSES_ROOT;
  const HKEY LM = HKEY_LOCAL_MACHINE;
  struct Row {
    HKEY root;
    std::string path;
    const char *name;
    std::string text;
  } rows[] = {
      {CR, ".QuillClipsLib", nullptr, "QuillClipsLibFile"},
      {CR, "QuillClipsLibFile", nullptr, "Quillory Custom Records"},
      {CR, "QuillClipsLibFile\\shell\\open\\command", nullptr, program + " -OPEN %1"},
      {CR, "QuillClipsLibFile\\DefaultIcon", nullptr, "\"" + folder + "\\ClipsLib.ico\",0"},
      {CR, ".qlsi", nullptr, "QuillClipboardStackItem"},
      {CR, "QuillClipboardStackItem", nullptr, "Clipboard saved item"},
      {CR, "QuillClipboardStackItem\\shell\\open\\command", nullptr, program + " -LOADCLIP %1"},
      {CR, "QuillClipboardStackItem\\DefaultIcon", nullptr, "\"" + folder + "\\TheClip.ico\",0"},
      {CR, cls, nullptr, "Clipboard Vorn"},
      {CR, cls, "InfoTip",
       "Allows manage (preview, select, save, restore etc.) many copied to clipboard items and "
       "control clips processing at runtime"},
      {CR, cls + "\\InProcServer32", nullptr, folder + "\\QuillFolder.dll"},
      {CR, cls + "\\InProcServer32", "ThreadingModel", "Apartment"},
      {CR, cls + "\\DefaultIcon", nullptr, programPath},
      {CR, cls + "\\shell\\options", nullptr, "Quillory Vorn options"},
      {CR, cls + "\\shell\\options\\command", nullptr, program + " -CONFIG"},
      {LM, JunctionKey(place), nullptr, "Clipboard Vorn"},
      {LM, ApprovedKeyPath, QLFolderClsid, "Clipboard Vorn"},
      {LM, QLEngineKey, "MainBinDir", folder},
      {LM, QLCLCommandsKey, "Pause", program + " -PAUSE"},
      {LM, QLCLCommandsKey, "Options", program + " -CONFIG"},
      {LM, QLCLCommandsKey, "Unload", program + " -UNLOAD"},
  };
  for (const auto &row : rows) ExpectString(row.root, row.path, row.name, row.text);

  const auto attributes = ReadRawValue(HKEY_CLASSES_ROOT, cls + "\\ShellFolder", "Attributes");
  ASSERT_TRUE(attributes.has_value());
  EXPECT_EQ(attributes->type, static_cast<DWORD>(REG_NONE));
  // The attributes are compared byte for byte as stored, with type REG_NONE.
  EXPECT_EQ(attributes->bytes, std::string("\x00\x00\x00\xA0", 4));
  // Only the chosen junction may exist; the other place must have none.
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, JunctionKey(place == "Desktop" ? "MyComputer" : "Desktop")));
}

void ExpectNoShellRegistration() {
  // Each file type's extension key and class key must be gone, as must the folder class and both
  // junctions.
  for (const char *key : {".QuillClipsLib", "QuillClipsLibFile", ".qlsi", "QuillClipboardStackItem"})
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key)) << key;
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, FolderClassKey()));
  for (const char *place : {"Desktop", "MyComputer"})
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, JunctionKey(place))) << place;
}

}  // namespace testsupport
