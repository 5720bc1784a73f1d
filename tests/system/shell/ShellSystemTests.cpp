// Quillory.exe and the Windows shell: the registration a start or an installer writes, what the
// shell makes of it, and the programs the shell starts for it.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/QuillShell.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "common/registry.h"
#include "common/registry_shell.h"
#include "engine/ClipFile.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/ShellNamespace.h"
#include "tests/support/ShellRegistrationExpectations.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

namespace {

// The shell tests wait longer than the selection tests, since they go through the shell and
// separate processes.
constexpr DWORD Patience = 20000;
const HKEY CR = HKEY_CLASSES_ROOT;
const HKEY LM = HKEY_LOCAL_MACHINE;
// A foreign ProgId that claims the ".qlsi" extension, used to check that registration leaves
// another program's file type alone.
constexpr char OtherProgId[] = "OtherViewer.Clip";
constexpr char OtherCommand[] = "\"C:\\Other\\viewer.exe\" \"%1\"";
constexpr char RunKeyPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Returns "<missing>" for an absent value. c_str() cuts at the first NUL, so a stored terminator
// does not take part in the comparison.
std::string ReadText(HKEY root, const std::string &path, const char *name = nullptr) {
  const auto raw = ReadRawValue(root, path, name);
  return raw ? std::string(raw->bytes.c_str()) : std::string("<missing>");
}

// Writes the default value of a key under HKEY_CLASSES_ROOT and fails the current test if the
// write fails.
void PlantText(const std::string &path, const std::string &text) {
  ASSERT_TRUE(RegWriteString(CR, path.c_str(), nullptr, true, text.c_str())) << path;
}

// Yields an empty string when the file does not exist yet, which lets callers poll for a
// recorder's output.
std::string ReadFileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits on '\n'. A trailing newline adds no empty last line, so each record the recorder appends
// counts as exactly one line.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// OtherProgId is deleted before the base SetUp and again after the base TearDown, so a crashed
// earlier run cannot leave a foreign file type behind, and this test leaves none either.
class ShellProgramTest : public CleanRegistryTest {
 protected:
  void SetUp() override {
    SHDeleteKeyA(CR, OtherProgId);
    CleanRegistryTest::SetUp();
    // A blank in the folder: every command line must quote the program path.
    program_ = std::make_unique<ProgramUnderTest>("shell app");
    // The folder name "shell app" has a blank, so any command line that leaves the program path
    // unquoted would break the checks below.
    ASSERT_NE(program_->Dir().find(' '), std::string::npos);
    work_ = MakeTempDir("shell work");
  }
  void TearDown() override {
    if (program_ && program_->IsRunning()) {
      EXPECT_TRUE(program_->Stop());
    }
    program_.reset();
    RemoveTree(work_);
    CleanRegistryTest::TearDown();
    SHDeleteKeyA(CR, OtherProgId);
  }
  // Runs the program as a second instance with `args` and reports whether it finished and with
  // which exit code.
  RunResult Run(const std::string &args) { return program_->RunSecondInstance(args); }
  // The main window is found while it is still being created: wait for the last row it writes.
  void StartAndWaitForRegistration() {
    ASSERT_TRUE(program_->Start());
    // The options command key is the last row the registration writes, so waiting for it means
    // every earlier row is in place.
    ASSERT_TRUE(WaitUntil([] { return KeyExists(CR, FolderClassKey() + "\\shell\\options\\command"); }, Patience));
  }
  void ExpectOtherViewerKeepsTheClipType() {
    EXPECT_EQ(ReadText(CR, ".qlsi"), OtherProgId);
    EXPECT_EQ(ReadText(CR, std::string(OtherProgId) + "\\shell\\open\\command"), OtherCommand);
  }

  std::unique_ptr<ProgramUnderTest> program_;
  std::string work_;
};

// A plain start must write the whole shell registration for the Desktop junction and an auto-start
// Run value that holds the quoted program path.
TEST_F(ShellProgramTest, AStartRegistersEveryRowWithTheProgramPathAndAQuotedAutoStart) {
  StartAndWaitForRegistration();
  ExpectShellRegistration(program_->ExePath(), "Desktop");
  ExpectString(LM, RunKeyPath, "Quillory", "\"" + program_->ExePath() + "\"");
}

// -INITREG must register without leaving the running mutex behind. Installed and FirstUse are each
// stored as a single byte with value 1.
TEST_F(ShellProgramTest, InitRegAndClearRegRegisterAndRemoveWithoutStartingTheProgram) {
  const RunResult init = Run("-INITREG");
  ASSERT_TRUE(init.finished);
  EXPECT_EQ(init.exitCode, 0u);
  EXPECT_FALSE(NamedMutexExists(QLRunningMutexName));
  ExpectShellRegistration(program_->ExePath(), "Desktop");
  EXPECT_EQ(ReadRawValue(LM, QLEngineKey, "Installed")->bytes, std::string(1, '\1'));
  EXPECT_EQ(ReadRawValue(LM, QLEngineKey, "FirstUse")->bytes, std::string(1, '\1'));

  // These values belong to the user and the installer, and -CLEARREG must keep them.
  ASSERT_TRUE(RegWriteInt(LM, QLPropertiesKey, "SaveClipsMaxCount", true, 7));
  ASSERT_TRUE(RegWriteString(LM, RunKeyPath, "Quillory", true, ("\"" + program_->ExePath() + "\"").c_str()));
  // Twice: what is already gone is no failure.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const RunResult clear = Run("-CLEARREG");
    ASSERT_TRUE(clear.finished);
    EXPECT_EQ(clear.exitCode, 0u);
    ExpectNoShellRegistration();
    // After clearing, the approved-extension entry, the Unload command and the Run value remain,
    // and Installed drops to a single 0 byte.
    EXPECT_EQ(ReadText(LM, ApprovedKeyPath, QLFolderClsid), "Clipboard Vorn");
    EXPECT_EQ(ReadText(LM, QLCLCommandsKey, "Unload"), "\"" + program_->ExePath() + "\" -UNLOAD");
    EXPECT_EQ(ReadText(LM, RunKeyPath, "Quillory"), "\"" + program_->ExePath() + "\"");
    EXPECT_EQ(RegReadIntDef(LM, QLPropertiesKey, "SaveClipsMaxCount", 0), 7);
    EXPECT_EQ(ReadRawValue(LM, QLEngineKey, "Installed")->bytes, std::string(1, '\0'));
  }
}

TEST_F(ShellProgramTest, InitRegEndsWithOneWhenAWriteFailsAndStillWritesTheRest) {
  // A volatile key refuses the non-volatile subkeys that the registration creates under it.
  HKEY key;
  // Creating the ProgId key as volatile first makes the registration's non-volatile writes beneath
  // it fail.
  ASSERT_EQ(RegCreateKeyExA(CR, "QuillClipboardStackItem", 0, nullptr, REG_OPTION_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const RunResult init = Run("-INITREG");
  ASSERT_TRUE(init.finished);
  // The failed write shows only in exit code 1. The rows asserted below prove that the remaining
  // registration went on regardless.
  EXPECT_EQ(init.exitCode, 1u);
  const std::string program = "\"" + program_->ExePath() + "\"";
  ExpectString(CR, "QuillClipsLibFile\\shell\\open\\command", nullptr, program + " -OPEN %1");
  ExpectString(CR, FolderClassKey() + "\\shell\\options\\command", nullptr, program + " -CONFIG");
  ExpectString(LM, JunctionKey("Desktop"), nullptr, "Clipboard Vorn");
  EXPECT_EQ(ReadRawValue(LM, QLEngineKey, "Installed")->bytes, std::string(1, '\1'));
}

// The foreign ProgId keeps ".qlsi" through a start, -INITREG and -CLEARREG, and the program never
// creates its own clip ProgId while the extension is taken.
TEST_F(ShellProgramTest, AnotherProgramsClipTypeSurvivesStartInitRegAndClearReg) {
  PlantText(".qlsi", OtherProgId);
  PlantText(std::string(OtherProgId) + "\\shell\\open\\command", OtherCommand);
  StartAndWaitForRegistration();
  ExpectOtherViewerKeepsTheClipType();
  EXPECT_FALSE(KeyExists(CR, "QuillClipboardStackItem"));
  ASSERT_TRUE(program_->Stop());

  EXPECT_EQ(Run("-INITREG").exitCode, 0u);
  ExpectOtherViewerKeepsTheClipType();
  EXPECT_EQ(Run("-CLEARREG").exitCode, 0u);
  ExpectOtherViewerKeepsTheClipType();
  EXPECT_FALSE(KeyExists(CR, ".QuillClipsLib"));
}

// The planted command points to an old path, and the stored junction has an unknown name. The next
// start must rewrite the command with the current path and fall back to Desktop without creating a
// key named "Elsewhere".
TEST_F(ShellProgramTest, AStaleCommandAndAnUnknownJunctionAreMendedByTheNextStart) {
  PlantText(".qlsi", "QuillClipboardStackItem");
  PlantText("QuillClipboardStackItem\\shell\\open\\command", "\"C:\\Old place\\Quillory.exe\" -LOADCLIP %1");
  ASSERT_TRUE(RegWriteString(LM, QLEngineKey, "JunctionPoint", true, "Elsewhere"));
  StartAndWaitForRegistration();
  ExpectShellRegistration(program_->ExePath(), "Desktop");
  EXPECT_FALSE(KeyExists(LM, std::string(ExplorerKeyPath) + "\\Elsewhere"));
}

// The registry is wiped under a running instance. -INITREG must still rebuild every row and exit
// 0, and it must neither restart nor replace the instance, since the main window handle stays the
// same.
TEST_F(ShellProgramTest, InitRegWhileAnInstanceRunsRegistersAndLeavesItAlone) {
  StartAndWaitForRegistration();
  const HWND main = program_->MainWindow();
  ResetProgramRegistry();
  const RunResult init = Run("-INITREG");
  ASSERT_TRUE(init.finished);
  EXPECT_EQ(init.exitCode, 0u);
  ExpectShellRegistration(program_->ExePath(), "Desktop");
  EXPECT_TRUE(program_->IsRunning());
  EXPECT_EQ(program_->MainWindow(), main);
}

// These tests call the shell and its COM-based namespace, so COM is set up on the test thread
// after the base SetUp and torn down before the base TearDown.
class WineShellTest : public ShellProgramTest {
 protected:
  void SetUp() override {
    ShellProgramTest::SetUp();
    CoInitialize(nullptr);
  }
  void TearDown() override {
    CoUninitialize();
    ShellProgramTest::TearDown();
  }
};

TEST_F(WineShellTest, TheFolderIsListedWhereItsJunctionIsAndNowhereAfterClearReg) {
  ASSERT_EQ(Run("-INITREG").exitCode, 0u);
  auto onDesktop = FindOnDesktop();
  ASSERT_TRUE(onDesktop.has_value());
  EXPECT_EQ(onDesktop->attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER), SFGAO_FOLDER | SFGAO_HASSUBFOLDER);
  EXPECT_FALSE(FindInMyComputer().has_value());

  // The options dialog's move, as it applies it.
  SetJunctionPoint("MyComputer");
  auto inMyComputer = FindInMyComputer();
  ASSERT_TRUE(inMyComputer.has_value());
  EXPECT_EQ(inMyComputer->attributes & SFGAO_FOLDER, static_cast<SFGAOF>(SFGAO_FOLDER));
  EXPECT_FALSE(FindOnDesktop().has_value());

  ASSERT_EQ(Run("-CLEARREG").exitCode, 0u);
  EXPECT_FALSE(FindOnDesktop().has_value());
  EXPECT_FALSE(FindInMyComputer().has_value());
}

// An icon drawn on white, as 32-bit pixels.
std::vector<DWORD> Drawn(HICON icon, int size) {
  std::vector<DWORD> pixels(size * size, 0);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = size;
  bi.bmiHeader.biHeight = -size;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  memcpy(pixels.data(), bits, pixels.size() * 4);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  // The top byte is masked off, so two icons compare equal when they look the same on white,
  // whatever alpha each bitmap leaves.
  for (auto &p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// Stores the first RT_GROUP_ICON name, giving integer IDs as "#n", and returns FALSE to stop the
// enumeration after that first name.
BOOL CALLBACK FirstGroupName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  *reinterpret_cast<std::string *>(param) = IS_INTRESOURCE(name) ? "#" + std::to_string(LOWORD(name)) : name;
  return FALSE;
}

TEST_F(WineShellTest, FileTypesShowTheirIconsAndTheFolderShowsTheProgramsIcon) {
  ASSERT_EQ(Run("-INITREG").exitCode, 0u);
  struct Case {
    const char *file;
    const char *icon;
  } cases[] = {{"\\sample clip.qlsi", "\\TheClip.ico"}, {"\\sample notes.QuillClipsLib", "\\ClipsLib.ico"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = work_ + c.file;
    // The content is arbitrary, because the shell picks the icon by the file's extension.
    std::ofstream(file, std::ios::binary) << "sample";
    SHFILEINFOA info{};
    ASSERT_NE(SHGetFileInfoA(file.c_str(), 0, &info, sizeof info, SHGFI_ICONLOCATION), 0u);
    // The registered icon location must be the .ico file in the program's folder, with index 0.
    EXPECT_EQ(std::string(info.szDisplayName), program_->Dir() + c.icon);
    EXPECT_EQ(info.iIcon, 0);
    SHFILEINFOA shown{};
    ASSERT_NE(SHGetFileInfoA(file.c_str(), 0, &shown, sizeof shown, SHGFI_ICON | SHGFI_LARGEICON), 0u);
    ASSERT_NE(shown.hIcon, nullptr);
    HICON own = static_cast<HICON>(LoadImageA(nullptr, (program_->Dir() + c.icon).c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE));
    ASSERT_NE(own, nullptr);
    // Besides the registered location, the icon the shell actually hands out must look like the
    // .ico file itself at 32 x 32.
    EXPECT_EQ(Drawn(shown.hIcon, 32), Drawn(own, 32));
    DestroyIcon(shown.hIcon);
    DestroyIcon(own);
  }

  // The folder's icon is the program file's first icon group: ours, named to sort first.
  HMODULE exe = LoadLibraryExA(program_->ExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  std::string first;
  EnumResourceNamesA(exe, RT_GROUP_ICON, FirstGroupName, reinterpret_cast<LONG_PTR>(&first));
  // The shell takes the first icon group of the executable, so APPICON must enumerate first.
  EXPECT_EQ(first, "APPICON");
  HICON programIcon = static_cast<HICON>(LoadImageA(exe, "APPICON", IMAGE_ICON, 32, 32, 0));
  ASSERT_NE(programIcon, nullptr);

  LPITEMIDLIST pidl = nullptr;
  // The parsing name "::{clsid}" is widened one character at a time, which is correct only because
  // the CLSID string is plain ASCII.
  const std::wstring name = L"::" + std::wstring(QLFolderClsid, QLFolderClsid + strlen(QLFolderClsid));
  ASSERT_EQ(SHParseDisplayName(name.c_str(), nullptr, &pidl, 0, nullptr), S_OK);
  SHFILEINFOA folder{};
  ASSERT_NE(SHGetFileInfoA(reinterpret_cast<LPCSTR>(pidl), 0, &folder, sizeof folder,
                           SHGFI_PIDL | SHGFI_ICON | SHGFI_LARGEICON | SHGFI_DISPLAYNAME),
            0u);
  EXPECT_STREQ(folder.szDisplayName, "Clipboard Vorn");
  ASSERT_NE(folder.hIcon, nullptr);
  const auto shown = Drawn(folder.hIcon, 32);
  EXPECT_EQ(shown, Drawn(programIcon, 32));
  // This rules out both icons being blank, which would otherwise pass the equality check above.
  EXPECT_NE(shown, std::vector<DWORD>(32 * 32, 0xFFFFFF)) << "a blank icon";
  DestroyIcon(folder.hIcon);
  DestroyIcon(programIcon);
  CoTaskMemFree(pidl);
  FreeLibrary(exe);
}

// The CF_TEXT brick includes the terminating NUL, so its size is the text length plus one.
void WriteTextClip(const std::string &path, const std::string &text) {
  TMultyClip clip;
  ASSERT_TRUE(AddBrick(clip, CF_TEXT, nullptr, nullptr, text.c_str(), uint32_t(text.size() + 1)));
  ASSERT_TRUE(SaveClipFile(clip, path.c_str()));
}

// The clipboard starts empty and the stack starts with one slot, so the single clip counted
// afterwards is the one the shell opened, and its text must be on the clipboard.
TEST_F(WineShellTest, TheShellOpensAClipInTheRunningInstance) {
  ASSERT_TRUE(EmptyTheClipboard());
  ASSERT_TRUE(program_->Start());
  const std::string clip = work_ + "\\opened by the shell.qlsi";
  WriteTextClip(clip, "opened from the file browser");
  // ShellExecuteA reports success with a value greater than 32.
  ASSERT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", clip.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
  EXPECT_TRUE(WaitUntil([] { return GetClipboardText().value_or("") == "opened from the file browser"; }, Patience));
  HWND clips = FindProcessWindow(program_->ProcessId(), "TClipperWnd");
  ASSERT_NE(clips, nullptr);
  DWORD_PTR count = 0;
  ASSERT_TRUE(SendMessageTimeoutA(clips, WM_QL_GETCLIPSCOUNT, 0, 0, SMTO_NORMAL, 10000, &count));
  EXPECT_EQ(count, 1u);
}

// This process poses as the running instance: the mutex, MainWnd and a window of the main
// window's class that notes which commands arrive.
class StandInInstance {
 public:
  StandInInstance() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TNotReallyWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    // The mutex is created already owned (TRUE), which is why the destructor releases it before
    // closing the handle.
    mutex_ = CreateMutexA(nullptr, TRUE, QLRunningMutexName);
    RegWriteInt(LM, QLEngineKey, "MainWnd", true, static_cast<int>(reinterpret_cast<INT_PTR>(window_)));
    Received().clear();
  }
  ~StandInInstance() {
    DestroyWindow(window_);
    UnregisterClassA("TNotReallyWindow", GetModuleHandleA(nullptr));
    if (mutex_) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
  }
  bool Ready() const { return window_ && mutex_; }
  static std::vector<UINT> &Received() {
    static std::vector<UINT> messages;
    return messages;
  }
  bool Got(UINT message) {
    return WaitUntil([&] {
      for (UINT m : Received())
        if (m == message) return true;
      return false;
    }, Patience);
  }

 private:
  // Only messages from WM_USER to WM_USER + 199 are recorded, so ordinary window traffic never
  // fills the list.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER && msg < WM_USER + 200) Received().push_back(msg);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
  HWND window_ = nullptr;
  HANDLE mutex_ = nullptr;
};

TEST_F(WineShellTest, TheShellHandsARecordsFileToTheRunningInstance) {
  ASSERT_EQ(Run("-INITREG").exitCode, 0u);
  StandInInstance instance;
  ASSERT_TRUE(instance.Ready());
  const std::string notes = work_ + "\\my notes.QuillClipsLib";
  std::ofstream(notes, std::ios::binary).flush();
  ASSERT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", notes.c_str(), nullptr, nullptr, SW_SHOWNORMAL)), 32);
  EXPECT_TRUE(instance.Got(WM_QL_OPENNOTESFILEFROMCMDLINE));
  // The path has a blank and the command's %1 is unquoted: the program joins it again.
  EXPECT_EQ(ReadText(LM, QLEngineKey, "CLCommandData"), notes);
}

TEST_F(WineShellTest, TheFoldersOptionsVerbRunsTheProgramWithConfig) {
  ASSERT_EQ(Run("-INITREG").exitCode, 0u);
  StandInInstance instance;
  ASSERT_TRUE(instance.Ready());
  const std::string cls = FolderClassKey();
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_CLASSNAME | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpClass = cls.c_str();
  info.lpVerb = "options";
  info.lpFile = work_.c_str();
  info.nShow = SW_SHOWNORMAL;
  ASSERT_TRUE(ShellExecuteExA(&info)) << GetLastError();
  EXPECT_TRUE(instance.Got(WM_QL_OPENOPTIONSDIALOG));
  if (info.hProcess) {
    EXPECT_EQ(WaitForSingleObject(info.hProcess, Patience), WAIT_OBJECT_0) << "the handing process ends";
    CloseHandle(info.hProcess);
  }
}

// A recorder copied as "explorer.exe" beside the program: the shell finds it there first.
class BrowseTest : public ShellProgramTest {
 protected:
  void SetUp() override {
    ShellProgramTest::SetUp();
    // The recorder then logs the parameters of each browse request to "explorer.exe.txt" beside
    // it.
    ASSERT_TRUE(CopyFileTo(TestExecutablesDir() + "\\ShellRecorder.exe", program_->Dir() + "\\explorer.exe"));
  }
  // Waits until at least `atLeast` lines exist and returns whatever is there at timeout, so
  // callers assert the exact count themselves.
  std::vector<std::string> Recorded(size_t atLeast) {
    std::vector<std::string> lines;
    WaitUntil([&] { return (lines = Lines(ReadFileText(program_->Dir() + "\\explorer.exe.txt"))).size() >= atLeast; },
              Patience);
    return lines;
  }
};

// With the Desktop junction, the browser opens the folder directly. The My Computer form below
// puts the folder's CLSID after the My Computer item.
const std::string DesktopParameters = std::string("/e,::") + QLFolderClsid;
const std::string MyComputerParameters =
    std::string("/e,::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::") + QLFolderClsid;

// The recorder appends to the file, so `expected` keeps counting across both loops. An unknown
// stored junction such as "Elsewhere" must fall back to the Desktop parameters.
TEST_F(BrowseTest, BrowseSwitchAndMessage1132OpenTheFileBrowserWhereTheFolderIs) {
  struct Case {
    const char *stored;
    std::string parameters;
  } cases[] = {{"Desktop", DesktopParameters}, {"MyComputer", MyComputerParameters}, {"Elsewhere", DesktopParameters}};
  size_t expected = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(RegWriteString(LM, QLEngineKey, "JunctionPoint", true, c.stored));
    const RunResult browse = Run("-BROWSE");
    ASSERT_TRUE(browse.finished);
    EXPECT_EQ(browse.exitCode, 0u);
    const auto lines = Recorded(++expected);
    ASSERT_EQ(lines.size(), expected);
    EXPECT_EQ(lines.back(), c.parameters);
  }

  // The same cases are then driven by posting the browse message to a running instance, which must
  // stay up afterwards.
  ASSERT_TRUE(program_->Start());
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("1132 ") + c.stored);
    ASSERT_TRUE(RegWriteString(LM, QLEngineKey, "JunctionPoint", true, c.stored));
    ASSERT_TRUE(PostMessageA(program_->MainWindow(), WM_QL_BROWSECLIPBOARDVORN, 0, 0));
    const auto lines = Recorded(++expected);
    ASSERT_EQ(lines.size(), expected);
    EXPECT_EQ(lines.back(), c.parameters);
  }
  EXPECT_TRUE(program_->IsRunning());
}

// The machine's https open command is pointed at a recorder copy for the duration of the test.
TEST_F(BrowseTest, HomePageOpensTheAddressWithTheProgramThatOpensWebAddresses) {
  const char *commandKey = "https\\shell\\open\\command";
  const auto saved = RegReadWholeString(CR, commandKey, nullptr);
  ASSERT_TRUE(CopyFileTo(TestExecutablesDir() + "\\ShellRecorder.exe", work_ + "\\browser.exe"));
  ASSERT_TRUE(RegWriteString(CR, commandKey, nullptr, true, ("\"" + work_ + "\\browser.exe\" %1").c_str()));
  // The saved command is restored before any assertion can end the test early.
  const RunResult home = Run("-HOMEPAGE");
  std::vector<std::string> lines;
  WaitUntil([&] { return !(lines = Lines(ReadFileText(work_ + "\\browser.exe.txt"))).empty(); }, Patience);
  // Never leave the host's browser out of reach of the next test run.
  if (saved) RegWriteString(CR, commandKey, nullptr, true, saved->c_str());
  ASSERT_TRUE(home.finished);
  EXPECT_EQ(home.exitCode, 0u);
  ASSERT_EQ(lines.size(), 1u);
  // The recorder line holds exactly the parameters the browser was given: the home page address,
  // with no quotes or extra arguments.
  EXPECT_EQ(lines[0], "https://quillory.example.org/");
}

}  // namespace
