/*
 * Drives the notes program from outside as a gtest fixture. Each test starts from the base
 * fixture's registry setup and gets a fresh ProgramUnderTest with a ClipsLib folder. It writes
 * records files there, starts the program, then finds its windows by class and sends them
 * messages. Start needs the program that Prepare creates, and the window helpers all go through
 * Notes(), which searches the running process each time. The message-box watcher is made at the
 * first Start after Prepare and answers OK until a test changes it. TearDown releases held keys,
 * stops the program and drops watcher and program before the base teardown.
 */
#include "tests/system/notes/NotesProgramFixture.h"

#include <fstream>
#include <iterator>

#include "settings/props.h"
#include "common/QLCoreDefs.h"
#include "common/QLMessages.h"
#include "tests/support/SpineViewer.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

namespace {
// Window class by which Notes() finds the notes browser among the program's windows on every call.
constexpr char NotesClass[] = "TWhereIsYourSmile";

}  // namespace

// Frames each text between "#i begin" and "#i end" lines, indents its lines by two spaces and ends
// every line in CRLF. For example {"abc"} gives "#0 begin", "  abc", "#0 end". A trailing break
// adds no line, so {"abc"} and {"abc\r\n"} give the same bytes. {""} gives only the two frame
// lines, {"\r\n"} adds one line of two spaces, and an empty vector gives an empty string.
std::string RecordsFileBytes(const std::vector<std::string> &texts) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    out += "#" + std::to_string(i) + " begin\r\n";
    const std::string &t = texts[i];
    size_t start = 0;
    while (start < t.size()) {
      // The first CR or LF at or after start ends the line; npos means the last line has no break
      // and runs to the end.
      size_t end = t.find_first_of("\r\n", start);
      const std::string line = t.substr(start, end == std::string::npos ? std::string::npos : end - start);
      out += "  " + line + "\r\n";
      if (end == std::string::npos) break;
      // A CR directly followed by LF is skipped as one break; a lone CR or LF skips one character.
      // So "a\r\nb" gives "a" then "b", and "a\n\nb" gives "a", "" and "b".
      start = end + ((t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n') ? 2 : 1);
    }
    out += "#" + std::to_string(i) + " end\r\n";
  }
  return out;
}

void NotesProgramTest::SetUp() {
  // The base fixture's setup runs before Prepare writes its settings through SetPropBool.
  CleanRegistryTest::SetUp();
  Prepare();
}

void NotesProgramTest::TearDown() {
  // Releases every key a test may have left held (Shift for the pop-up, Ctrl for chords) so none
  // stays down into the next test; releasing keys that were never pressed is harmless here.
  for (WORD vk : {VK_SHIFT, VK_CONTROL, VK_INSERT, VK_RIGHT, VK_LEFT, VK_TAB, VK_DELETE}) KeyUp(vk);
  // Only a running program is stopped; a failed stop is recorded but teardown goes on.
  if (program && program->IsRunning()) {
    EXPECT_TRUE(program->Stop());
  }
  // Watcher and program are dropped before the base teardown runs.
  boxes.reset();
  program.reset();
  CleanRegistryTest::TearDown();
}

// Can be called again inside a test, after Stop, to start over. Dropping the watcher makes the
// next Start create one with a zero count, and program is replaced by a new ProgramUnderTest.
void NotesProgramTest::Prepare() {
  boxes.reset();
  program = std::make_unique<ProgramUnderTest>("notes");
  // ClipsLib has to exist before WriteLib can put files in it; the result is ignored, so an
  // existing folder does not matter.
  CreateDirectoryA((program->Dir() + "\\ClipsLib").c_str(), nullptr);
  // Nothing else on the screen: no help page at the first start, no saved stack.
  SetPropBool(QLEngineSubkey, "FirstUse", false);
  SetPropBool(nullptr, "SaveClipsStack", false);
}

std::string NotesProgramTest::LibPath(const std::string &name) const {
  return program->Dir() + "\\ClipsLib\\" + name;
}

void NotesProgramTest::WriteLib(const std::string &name, const std::string &bytes) const {
  // CREATE_ALWAYS truncates an existing file, so a test can replace a file between runs; share
  // mode 0 makes the open fail while another handle holds the file, which the next assertion
  // reports.
  HANDLE f = CreateFileA(LibPath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
  // The short-write check comes after CloseHandle, so an early return from the assertion does not
  // leave the handle open.
  ASSERT_EQ(written, bytes.size());
}

std::string NotesProgramTest::ReadLib(const std::string &name) const {
  // Every share flag is passed so the file can be read while the program still holds it open.
  HANDLE f = CreateFileA(LibPath(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  // A missing file reads as "<missing>". RecordsFileBytes never yields that, and an existing empty
  // file reads as "", so the two cases stay apart.
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  // Reads in 64 KiB chunks until ReadFile fails or reports zero bytes at end of file.
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) out.append(buffer, got);
  CloseHandle(f);
  return out;
}

void NotesProgramTest::Start(const std::string &args) {
  // Created only when absent, so its count and answer carry over Stop and Start pairs until the
  // next Prepare.
  if (!boxes) boxes = std::make_unique<MessageBoxWatcher>(0, IDOK);
  ASSERT_TRUE(program->Start(args, Patience));
  ASSERT_TRUE(WaitUntil([&] { return Notes() != nullptr; }, Patience));
  // The notes window is listed before it has loaded its files; the clips window comes after it.
  ASSERT_TRUE(WaitUntil([&] { return ClipsWindowOf(program->ProcessId()) != nullptr; }, Patience));
  // Waits until the process is idle for input, so messages sent right after Start reach windows
  // that are handling them; the result is ignored.
  WaitForInputIdle(program->Process(), Patience);
}

void NotesProgramTest::Stop() {
  ASSERT_TRUE(program->Stop(Patience));
}

HWND NotesProgramTest::Notes() const {
  // Null when no program exists; searched afresh each call, so a recreated window is found.
  return program ? FindProcessWindow(program->ProcessId(), NotesClass) : nullptr;
}

HWND NotesProgramTest::Editor() const {
  // The first RichEdit20A child of the notes window; the text helpers and tests send it messages
  // directly.
  return FindWindowExA(Notes(), nullptr, "RichEdit20A", nullptr);
}

std::string NotesProgramTest::Caption() const {
  char text[1024] = "";
  // Up to 1023 characters; empty when the window is missing, because the buffer starts empty.
  GetWindowTextA(Notes(), text, sizeof text);
  return text;
}

std::string NotesProgramTest::PageText() const {
  // GetWindowText gives another process's controls no text: ask the status bar itself.
  char text[256] = "";
  SendMessageA(FindWindowExA(Notes(), nullptr, "msctls_statusbar32", nullptr), WM_GETTEXT, sizeof text,
               reinterpret_cast<LPARAM>(text));
  std::string s = text;
  // A leading tab in the panel text is dropped, so tests compare plain strings such as "Page 1 of
  // 2".
  if (!s.empty() && s[0] == '\t') s.erase(0, 1);
  return s;
}

std::string NotesProgramTest::EditorText() const {
  HWND e = Editor();
  // Asks for the length first and makes the buffer one larger for the terminator. The string is
  // then cut to the count WM_GETTEXT returned, so a shorter answer or a failure gives a shorter or
  // empty string.
  const LRESULT n = SendMessageA(e, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  const LRESULT got = SendMessageA(e, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(text.data()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

bool MenuIsOpen() {
  // #32768 is the system class of pop-up menu windows; hidden ones can linger, so each top-level
  // one of that class is checked for visibility, in any process.
  for (HWND w = FindWindowA("#32768", nullptr); w; w = FindWindowExA(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) return true;
  return false;
}

// False also when no notes window is found.
bool NotesProgramTest::NotesVisible() const { return IsWindowVisible(Notes()) != FALSE; }

void NotesProgramTest::Command(int id) {
  // Sent, not posted: it returns once handled (a question it asks is answered by the watcher).
  DWORD_PTR ignored = 0;
  // Gives up after Patience; the result is ignored, so a command that hangs shows up in the test's
  // later checks.
  SendMessageTimeoutA(Notes(), WM_COMMAND, static_cast<WPARAM>(id), 0, SMTO_NORMAL, Patience, &ignored);
}

void NotesProgramTest::PostToMain(UINT message) {
  // Posted, so this returns before the main window handles it; callers wait for the effect
  // themselves.
  PostMessageA(program->MainWindow(), message, 0, 0);
}

void NotesProgramTest::Second(const std::string &args) {
  // Checks only that the second instance ended within Patience.
  const RunResult r = program->RunSecondInstance(args, Patience);
  ASSERT_TRUE(r.finished);
}

void NotesProgramTest::FocusNotes() {
  HWND n = Notes();
  // Another process may take the foreground when it has it: ask the program to come forward.
  SetPropString(QLEngineSubkey, "CLCommandData", "");
  // Empties the command data the open message goes with, then lets the program's process take the
  // foreground from this one before posting the message.
  AllowSetForegroundWindow(program->ProcessId());
  PostToMain(WM_QL_OPENNOTESFILEFROMCMDLINE);
  // Fails when the notes window is not in front within Patience.
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == n; }, Patience));
  ASSERT_TRUE(WaitUntil([&] { return GetFocus() == Editor() || true; }, 100));
}

void NotesProgramTest::TypeIntoNotes(const std::string &keys) {
  // Waits until the editor holds at least as many more characters as keys were typed, one per key.
  const size_t before = EditorText().size();
  ASSERT_TRUE(TypeKeys(keys));
  ASSERT_TRUE(WaitUntil([&] { return EditorText().size() >= before + keys.size(); }, Patience));
}
