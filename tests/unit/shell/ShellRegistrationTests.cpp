// The shell registration routines in-process: file types, verbs, the folder and its junction.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/QuillShell.h"
#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/registry_shell.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/ShellRegistrationExpectations.h"

using namespace testsupport;

namespace {

// CR and LM are short names for the two roots the shell routines write to. File types and the
// folder class go under HKEY_CLASSES_ROOT. Junctions, the approval and the program's settings go
// under HKEY_LOCAL_MACHINE.
const HKEY CR = HKEY_CLASSES_ROOT;
const HKEY LM = HKEY_LOCAL_MACHINE;
// OtherProgId and OtherClass stand for another program's file type and namespace class. Cleanup
// deletes both, so every test and table case begins without them.
constexpr char OtherProgId[] = "OtherViewer.Clip";
constexpr char OtherClass[] = "{11111111-2222-3333-4444-555555555555}";
const std::string ProgramFile = "C:\\Program Files\\Quill Test\\Quillory.exe";
// OurCommand is the exact text RegisterClip writes as the open command. A registration whose
// command equals it counts as current. StaleCommand differs only in the program path, so it counts
// as ours but outdated.
const std::string OurCommand = "\"" + ProgramFile + "\" -LOADCLIP %1";
const std::string StaleCommand = "\"C:\\Old place\\Quillory.exe\" -LOADCLIP %1";

// Plant stores exactly the given bytes with the chosen value type, creating the key path under
// HKEY_CLASSES_ROOT as needed. This lets a case plant values the registration routines never write
// themselves, such as a missing terminator, binary data or REG_EXPAND_SZ.
void Plant(const std::string &path, const char *name, DWORD type, const std::string &bytes) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(CR, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE *>(bytes.data()),
                           static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
}
void PlantText(const std::string &path, const std::string &text) {
  // The terminator is appended here because Plant stores the bytes as given; without it the REG_SZ
  // value would lack its closing zero.
  Plant(path, nullptr, REG_SZ, text + std::string(1, '\0'));
}
// The raw bytes are cut at their first zero, and an absent value becomes "<missing>". A missing
// value therefore never compares equal to an expected empty string.
std::string ReadText(HKEY root, const std::string &path, const char *name = nullptr) {
  const auto raw = ReadRawValue(root, path, name);
  return raw ? std::string(raw->bytes.c_str()) : std::string("<missing>");
}

class ShellRegistrationTest : public CleanRegistryTest {
 protected:
  // Cleanup runs both before the base fixture's SetUp and after its TearDown, so a test never
  // starts with the other program's keys or changed properties still in place.
  void SetUp() override {
    Cleanup();
    CleanRegistryTest::SetUp();
  }
  void TearDown() override {
    CleanRegistryTest::TearDown();
    Cleanup();
  }
  static void Cleanup() {
    SHDeleteKeyA(CR, OtherProgId);
    SHDeleteKeyA(LM, (std::string(ExplorerKeyPath) + "\\Desktop\\Namespace\\" + OtherClass).c_str());
    // The in-process properties go back to their defaults, so a setting changed by one test cannot
    // steer the next.
    ResetPropertiesToDefaults();
  }
  // RegisterClip registers .qlsi under the ProgID QuillClipboardStackItem with the open verb and
  // icon index "0". The routine reports through wrote whether it wrote the type or left it alone,
  // and the tests check that separately from the return value.
  static bool RegisterClip(bool respectOthers, bool *wrote) {
    return RegisterFileType(".qlsi", "QuillClipboardStackItem", "Clipboard saved item",
                            respectOthers, "0", "C:\\Program Files\\Quill Test\\TheClip.ico",
                            OurCommand.c_str(), "open", wrote);
  }
  // These are the four values a full registration leaves. The icon value holds the quoted icon
  // path joined to the index 0 by a comma.
  static void ExpectClipTypeIsOurs() {
    ExpectString(CR, ".qlsi", nullptr, "QuillClipboardStackItem");
    ExpectString(CR, "QuillClipboardStackItem", nullptr, "Clipboard saved item");
    ExpectString(CR, "QuillClipboardStackItem\\shell\\open\\command", nullptr, OurCommand);
    ExpectString(CR, "QuillClipboardStackItem\\DefaultIcon", nullptr,
                 "\"C:\\Program Files\\Quill Test\\TheClip.ico\",0");
  }
};

// The other viewer gets both a description and an open command; the table treats such a ProgID as
// really owned by another program.
void PlantOtherViewer() {
  PlantText(OtherProgId, "Other viewer's clip");
  PlantText(std::string(OtherProgId) + "\\shell\\open\\command", "\"C:\\Other\\viewer.exe\" \"%1\"");
}

TEST_F(ShellRegistrationTest, FileTypeRegistrationRespectsOtherProgramsAndRewritesOursWhenStale) {
  // Each case plants a starting state, runs RegisterClip and states whether the type must be
  // written. When it is not written, extensionAfter is the default value .qlsi must still hold
  // afterwards.
  struct Case {
    const char *name;
    std::function<void()> plant;
    bool respectOthers;
    bool written;
    std::string extensionAfter;  // when not written
  } cases[] = {
      {"extension missing", [] {}, true, true, ""},
      {"another ProgID with an open command",
       [] { PlantText(".qlsi", OtherProgId); PlantOtherViewer(); }, true, false, OtherProgId},
      {"another ProgID without a command",
       [] { PlantText(".qlsi", OtherProgId); PlantText(OtherProgId, "described only"); }, true, true, ""},
      {"ours with exactly our command",
       [] {
         // Our ProgID with a hand-changed description and exactly OurCommand is current, so
         // nothing is rewritten and the description survives.
         PlantText(".qlsi", "QuillClipboardStackItem");
         PlantText("QuillClipboardStackItem", "renamed by hand");
         PlantText("QuillClipboardStackItem\\shell\\open\\command", OurCommand);
       },
       true, false, "QuillClipboardStackItem"},
      {"ours with a stale command",
       [] {
         // The same setup with StaleCommand is ours but outdated, so the whole type is rewritten,
         // description included.
         PlantText(".qlsi", "QuillClipboardStackItem");
         PlantText("QuillClipboardStackItem", "renamed by hand");
         PlantText("QuillClipboardStackItem\\shell\\open\\command", StaleCommand);
       },
       true, true, ""},
      // The comparison is exact: another spelling counts as another program's choice.
      {"our ProgID in other letter case",
       [] {
         // Under the exact comparison the lower-case ProgID is another program's. Even the stale
         // command under our own key must stay as planted, which the last branch of the loop
         // checks.
         PlantText(".qlsi", "quillclipboardstackitem");
         PlantText("QuillClipboardStackItem\\shell\\open\\command", StaleCommand);
       },
       true, false, "quillclipboardstackitem"},
      {"empty default", [] { PlantText(".qlsi", ""); }, true, true, ""},
      {"flag clear", [] { PlantText(".qlsi", OtherProgId); PlantOtherViewer(); }, false, true, ""},
      // Wine terminates a REG_SZ written without terminator itself; raw bytes keep it out.
      {"ProgID stored without its terminator",
       [] { Plant(".qlsi", nullptr, REG_NONE, OtherProgId); PlantOtherViewer(); }, true, false, OtherProgId},
      {"ProgID as REG_EXPAND_SZ",
       [] { Plant(".qlsi", nullptr, REG_EXPAND_SZ, std::string(OtherProgId) + '\0'); PlantOtherViewer(); },
       true, false, OtherProgId},
      {"binary default",
       [] { Plant(".qlsi", nullptr, REG_BINARY, std::string("\x01\xff\x00\x41", 4)); PlantOtherViewer(); },
       true, true, ""},
      {"huge default",
       [] { Plant(".qlsi", nullptr, REG_SZ, std::string(100000, 'Q') + '\0'); PlantOtherViewer(); },
       true, true, ""},
  };
  // Cleanup and ResetProgramRegistry run before each plant, so a case never builds on keys left by
  // the one before it.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Cleanup();
    ResetProgramRegistry();
    c.plant();
    // wrote starts as the opposite of the expected result, so the check below fails if
    // RegisterClip never sets it.
    bool wrote = !c.written;
    // Registration returns true in every case, including those it declines; a refusal shows only
    // through wrote.
    EXPECT_TRUE(RegisterClip(c.respectOthers, &wrote));
    EXPECT_EQ(wrote, c.written);
    if (c.written) {
      ExpectClipTypeIsOurs();
      continue;
    }
    // In the raw-byte cases ReadText still yields OtherProgId. The unterminated bytes end where
    // the string ends, and the REG_EXPAND_SZ bytes are cut at their zero.
    EXPECT_EQ(ReadText(CR, ".qlsi"), c.extensionAfter);
    // When another program keeps the extension, our ProgID key must not even be created, and the
    // other viewer's command stays as planted.
    if (c.extensionAfter == OtherProgId) {
      EXPECT_FALSE(KeyExists(CR, "QuillClipboardStackItem"));
      EXPECT_EQ(ReadText(CR, std::string(OtherProgId) + "\\shell\\open\\command"),
                "\"C:\\Other\\viewer.exe\" \"%1\"");
    } else if (c.extensionAfter == "QuillClipboardStackItem") {
      // A current registration of ours is left untouched: the hand-set description stays and no
      // icon key is added.
      EXPECT_EQ(ReadText(CR, "QuillClipboardStackItem"), "renamed by hand");
      EXPECT_FALSE(KeyExists(CR, "QuillClipboardStackItem\\DefaultIcon"));
    } else {
      // The only other declined case is the lower-case ProgID, where the stale command under our
      // key must be left exactly as planted.
      EXPECT_EQ(ReadText(CR, "QuillClipboardStackItem\\shell\\open\\command"), StaleCommand);
    }
  }
}

TEST_F(ShellRegistrationTest, VerbCommandIsNilUnlessProgIdVerbAndCommandExist) {
  struct Case {
    const char *name;
    std::function<void()> plant;
    const char *verb;
    const char *expected;  // nullptr: nil
  } cases[] = {
      {"extension missing", [] {}, "open", nullptr},
      {"empty ProgID", [] { PlantText(".qlsi", ""); PlantText("shell\\open\\command", "x"); }, "open", nullptr},
      {"ProgID without a key", [] { PlantText(".qlsi", OtherProgId); }, "open", nullptr},
      {"verb missing", [] { PlantText(".qlsi", OtherProgId); PlantOtherViewer(); }, "print", nullptr},
      {"verb without command",
       [] { PlantText(".qlsi", OtherProgId); PlantText(std::string(OtherProgId) + "\\shell\\edit", "Edit"); },
       "edit", nullptr},
      {"command present", [] { PlantText(".qlsi", OtherProgId); PlantOtherViewer(); }, "open",
       "\"C:\\Other\\viewer.exe\" \"%1\""},
  };
  // ReadVerbCommand follows the extension's default value to a ProgID and reads that ProgID's
  // shell\<verb>\command. A missing link anywhere in the chain yields no value at all, not an
  // empty string.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Cleanup();
    ResetProgramRegistry();
    c.plant();
    const auto command = ReadVerbCommand(".qlsi", c.verb);
    if (c.expected) {
      ASSERT_TRUE(command.has_value());
      EXPECT_EQ(*command, c.expected);
    } else {
      EXPECT_FALSE(command.has_value());
    }
  }
  // The empty-ProgID case planted shell\open\command directly under HKEY_CLASSES_ROOT, where an
  // empty ProgID would lead. That case shows the empty name is not followed, and the key is
  // removed here because Cleanup does not touch it.
  SHDeleteKeyA(CR, "shell\\open\\command");
}

TEST_F(ShellRegistrationTest, EveryRowIsWrittenWithItsTypeAndTheClearingKeepsOthersAndTheApproval) {
  // ExpectShellRegistration checks every row for this program path, with the junction expected on
  // the Desktop.
  EXPECT_TRUE(RegisterShellIntegrationFor(ProgramFile));
  ExpectShellRegistration(ProgramFile, "Desktop");

  // A file type that another program owns stays with it when ours are removed.
  PlantText(".QuillClipsLib", OtherProgId);
  PlantOtherViewer();
  // Clearing must succeed while removing our file types, ProgIDs and folder class. It keeps the
  // extension now owned by OtherProgId, the approval, the commands key and the Installed value.
  EXPECT_TRUE(ClearShellIntegration());
  EXPECT_EQ(ReadText(CR, ".QuillClipsLib"), OtherProgId);
  EXPECT_TRUE(KeyExists(CR, OtherProgId));
  for (const char *key : {"QuillClipsLibFile", ".qlsi", "QuillClipboardStackItem"})
    EXPECT_FALSE(KeyExists(CR, key)) << key;
  EXPECT_FALSE(KeyExists(CR, FolderClassKey()));
  EXPECT_EQ(ReadText(LM, ApprovedKeyPath, QLFolderClsid), "Clipboard Vorn");
  EXPECT_EQ(ReadText(LM, QLCLCommandsKey, "Pause"), "\"" + ProgramFile + "\" -PAUSE");
  const auto installed = ReadRawValue(LM, QLEngineKey, "Installed");
  ASSERT_TRUE(installed.has_value());
  // Installed is compared as raw bytes, which must be a single zero byte, that is an empty string
  // with its terminator.
  EXPECT_EQ(installed->bytes, std::string(1, '\0'));

  // Nothing left to remove is no failure.
  SHDeleteKeyA(CR, ".QuillClipsLib");
  // With the other program's extension gone as well, nothing of ours remains, and a second
  // clearing still reports success.
  EXPECT_TRUE(ClearShellIntegration());
  ExpectNoShellRegistration();
}

TEST_F(ShellRegistrationTest, AnEmptyOrCutProgramPathRegistersNothing) {
  // Both an empty path and a bare file name without a folder are refused. No shell rows are
  // written, and not even the commands key is created.
  for (const std::string path : {"", "Quillory.exe"}) {
    EXPECT_FALSE(RegisterShellIntegrationFor(path)) << path;
    ExpectNoShellRegistration();
    EXPECT_FALSE(KeyExists(LM, QLCLCommandsKey));
  }
}

TEST_F(ShellRegistrationTest, AFailingWriteIsReportedAndTheOtherRowsAreStillWritten) {
  // A volatile key refuses the non-volatile subkeys that registration must create under it.
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(CR, "QuillClipboardStackItem", 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Registration carries on past the refused write and reports failure. The extension, the library
  // file type, the folder class and the Desktop junction are still written; only the shell subkey
  // under the volatile ProgID is absent.
  EXPECT_FALSE(RegisterShellIntegrationFor(ProgramFile));
  EXPECT_FALSE(KeyExists(CR, "QuillClipboardStackItem\\shell"));
  ExpectString(CR, ".qlsi", nullptr, "QuillClipboardStackItem");
  ExpectString(CR, "QuillClipsLibFile\\shell\\open\\command", nullptr, "\"" + ProgramFile + "\" -OPEN %1");
  ExpectString(CR, FolderClassKey() + "\\shell\\options", nullptr, "Quillory Vorn options");
  ExpectString(LM, JunctionKey("Desktop"), nullptr, "Clipboard Vorn");
}

TEST_F(ShellRegistrationTest, JunctionMovesOnlyToTheTwoPlacesAndLeavesOtherClassesAlone) {
  ASSERT_TRUE(RegisterShellIntegrationFor(ProgramFile));
  HKEY other;
  // Another program's namespace class under the Desktop shows that moving our junction deletes
  // only our own class key.
  ASSERT_EQ(RegCreateKeyExA(LM, (std::string(ExplorerKeyPath) + "\\Desktop\\Namespace\\" + OtherClass).c_str(),
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(other);

  // Repeated steps change nothing, and "mycomputer" is accepted as MyComputer. Other text, whether
  // empty, unknown or a cut "Deskto", leaves or puts the junction on the Desktop.
  struct Step {
    const char *argument;
    const char *placeAfter;
  } steps[] = {
      {"MyComputer", "MyComputer"}, {"MyComputer", "MyComputer"}, {"mycomputer", "MyComputer"},
      {"Desktop", "Desktop"},       {"Desktop", "Desktop"},       {"Elsewhere", "Desktop"},
      {"", "Desktop"},              {"Deskto", "Desktop"},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.argument);
    SetJunctionPoint(step.argument);
    // other is the place that must not hold our junction after the step.
    const std::string other = std::string(step.placeAfter) == "Desktop" ? "MyComputer" : "Desktop";
    ExpectString(LM, JunctionKey(step.placeAfter), nullptr, "Clipboard Vorn");
    EXPECT_FALSE(KeyExists(LM, JunctionKey(other)));
    // The stored setting uses the canonical spelling, so the argument "mycomputer" is stored as
    // "MyComputer".
    EXPECT_EQ(ReadText(LM, QLEngineKey, "JunctionPoint"), step.placeAfter);
    // Key names ignore case: "mycomputer" names the My Computer place.
    if (lstrcmpiA(step.argument, "Desktop") != 0 && lstrcmpiA(step.argument, "MyComputer") != 0) {
      EXPECT_FALSE(KeyExists(LM, std::string(ExplorerKeyPath) + "\\" + step.argument + "\\Namespace"))
          << "a junction under an unknown place";
    }
    // After every step the other program's class under the Desktop must remain.
    EXPECT_TRUE(KeyExists(LM, std::string(ExplorerKeyPath) + "\\Desktop\\Namespace\\" + OtherClass));
  }
}

TEST_F(ShellRegistrationTest, StoredJunctionOtherThanTheTwoPlacesMeansTheDesktop) {
  struct Case {
    const char *stored;
    const char *place;
  } cases[] = {{"Desktop", "Desktop"}, {"MyComputer", "MyComputer"}, {"Deskto", "Desktop"},
               {"Elsewhere", "Desktop"}, {"mycomputer", "Desktop"}, {"", "Desktop"},
               {"MyComputer\\..\\Desktop", "Desktop"}};
  // A value written straight into the settings is read three ways: by ReadJunctionPoint, by
  // LoadProperties into JunctionPoint, and by registration. All three must agree. Here the match
  // is exact, so a stored "mycomputer" means the Desktop, unlike the SetJunctionPoint argument in
  // the previous test.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    ResetProgramRegistry();
    SetPropString(QLEngineSubkey, "JunctionPoint", c.stored);
    EXPECT_EQ(ReadJunctionPoint(), c.place);
    LoadProperties(false);
    EXPECT_EQ(JunctionPoint, c.place);
    ASSERT_TRUE(RegisterShellIntegrationFor(ProgramFile));
    ExpectShellRegistration(ProgramFile, c.place);
  }
}

TEST_F(ShellRegistrationTest, ApplyingTheOptionsMovesTheJunction) {
  ASSERT_TRUE(RegisterShellIntegrationFor(ProgramFile));
  // ApplyProperties follows the JunctionPoint value assigned here: it moves the junction from the
  // Desktop to MyComputer and stores the setting.
  JunctionPoint = "MyComputer";
  ApplyProperties();
  EXPECT_TRUE(KeyExists(LM, JunctionKey("MyComputer")));
  EXPECT_FALSE(KeyExists(LM, JunctionKey("Desktop")));
  EXPECT_EQ(ReadText(LM, QLEngineKey, "JunctionPoint"), "MyComputer");
}

// Change notifications reach only this process under Wine: watch them from a window of ours.
class NotificationWatcher {
 public:
  // This is the message number the shell posts notifications with; it lies in the WM_APP range,
  // away from system messages.
  static constexpr UINT Message = WM_APP + 7;
  // The constructor creates a message-only window and stores this in the window's user data for
  // Proc. It then registers for association changes and directory updates under the desktop. The
  // drives item list is kept only for comparing incoming items.
  NotificationWatcher() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QuillShellNotificationWatcher";
    RegisterClassA(&wc);
    window_ = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Messages that arrive before this call find a null pointer in Proc and go to DefWindowProcA.
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop_);
    SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives_);
    // TRUE makes the watch recursive, so updates of folders below the desktop, My Computer
    // included, are also delivered.
    SHChangeNotifyEntry entry{desktop_, TRUE};
    // With SHCNRF_NewDelivery, wParam and lParam carry a shared-memory handle and a process id,
    // which Proc must lock to read the event.
    id_ = SHChangeNotifyRegister(window_, SHCNRF_ShellLevel | SHCNRF_InterruptLevel | SHCNRF_NewDelivery,
                                 SHCNE_ASSOCCHANGED | SHCNE_UPDATEDIR, Message, 1, &entry);
  }
  // Deregistering comes before destroying the window, so no notification is posted to a window
  // that is gone. The item lists came from the shell's allocator and are freed with CoTaskMemFree.
  ~NotificationWatcher() {
    if (id_) SHChangeNotifyDeregister(id_);
    DestroyWindow(window_);
    CoTaskMemFree(desktop_);
    CoTaskMemFree(drives_);
  }
  bool Registered() const { return id_ != 0; }
  // Clear drops earlier events, so a later Saw passes only on events that arrive after it.
  void Clear() { events_.clear(); }
  // Waits for the events to arrive (delivery may be posted).
  bool Saw(const std::string &event) {
    // event is one of the names Proc records: "assoc", "desktop" or "mycomputer".
    return WaitUntil([&] { return events_.count(event) != 0; }, 2000);
  }

 private:
  // Proc records "assoc" for an association change. For a directory update it records "desktop" or
  // "mycomputer" when the first item equals the kept desktop or drives item list. Other messages
  // go to the default procedure.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto *self = reinterpret_cast<NotificationWatcher *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (msg == Message && self) {
      PIDLIST_ABSOLUTE *items = nullptr;
      LONG event = 0;
      // The lock yields the item list and the event mask, and each successful lock is paired with
      // SHChangeNotification_Unlock.
      HANDLE lock = SHChangeNotification_Lock(reinterpret_cast<HANDLE>(wParam), static_cast<DWORD>(lParam),
                                              &items, &event);
      if (lock) {
        if (event & SHCNE_ASSOCCHANGED) self->events_.insert("assoc");
        // items and items[0] are checked because an update may arrive without an item.
        if ((event & SHCNE_UPDATEDIR) && items && items[0]) {
          if (ILIsEqual(items[0], self->desktop_)) self->events_.insert("desktop");
          if (ILIsEqual(items[0], self->drives_)) self->events_.insert("mycomputer");
        }
        SHChangeNotification_Unlock(lock);
      }
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  HWND window_ = nullptr;
  LPITEMIDLIST desktop_ = nullptr;
  LPITEMIDLIST drives_ = nullptr;
  // id_ stays 0 when registration failed; Registered reports that, and the destructor then skips
  // deregistering.
  ULONG id_ = 0;
  // events_ is a set, so a notification delivered twice is recorded once.
  std::set<std::string> events_;
};

TEST_F(ShellRegistrationTest, OpenFileBrowsersLearnOfNewTypesAndOfTheMovedFolder) {
  NotificationWatcher watcher;
  ASSERT_TRUE(watcher.Registered());

  ASSERT_TRUE(RegisterShellIntegrationFor(ProgramFile));
  // Writing the file types must announce an association change.
  EXPECT_TRUE(watcher.Saw("assoc")) << "file types written";

  // Moving the junction must refresh both the place it leaves and the place it enters.
  SetJunctionPoint("MyComputer");
  EXPECT_TRUE(watcher.Saw("desktop"));
  EXPECT_TRUE(watcher.Saw("mycomputer"));

  // Clearing the earlier events makes the checks below depend on ClearShellIntegration alone.
  watcher.Clear();
  EXPECT_TRUE(ClearShellIntegration());
  EXPECT_TRUE(watcher.Saw("assoc")) << "file types removed";
  EXPECT_TRUE(watcher.Saw("desktop"));
  EXPECT_TRUE(watcher.Saw("mycomputer"));
}

}  // namespace
