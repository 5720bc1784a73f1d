/*
 * Sets up a notes window for each test in the test process, with registry values reset to their
 * defaults and a new temporary folder used as the program folder, so ClipsLib and every notes file
 * stay inside it. Create and Destroy tie the window's lifetime to the quill::NotesWindow global.
 * Fill writes a file of blank records, opens it and types each text in. The byte helpers write and
 * read files directly, without going through the window.
 */
#include "tests/unit/noteswindow/NotesWindowFixture.h"

#include <richedit.h>

#include "app/Quill.h"
#include "settings/props.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

void NotesWindowTest::SetUp() {
  CleanRegistryTest::SetUp();
  ResetPropertiesToDefaults();
  folder = MakeTempDir("noteswindow");
  // The program folder points at the temporary folder, so ClipsLib and the files it holds are made
  // there.
  quill::MainBinDir = folder;
  quill::ShowNotesAtStart = false;
  quill::OpenOptionsAtStart = false;
}

void NotesWindowTest::TearDown() {
  // The window is destroyed before its folder is removed. TearDown may run after a test has
  // already called Destroy, which then finds no window.
  Destroy();
  RemoveTree(folder);
  CleanRegistryTest::TearDown();
}

void NotesWindowTest::Create(bool showAtStart) {
  w = std::make_unique<TWhereIsYourSmile>();
  // The global is set before Create runs and cleared in Destroy, so it names the window only while
  // the window exists.
  quill::NotesWindow = w.get();
  ASSERT_TRUE(w->Create(showAtStart));
}

void NotesWindowTest::Destroy() {
  if (w) w->DestroyWnd();
  w.reset();
  quill::NotesWindow = nullptr;
}

void NotesWindowTest::Fill(const std::vector<std::string> &texts) {
  // A file of as many empty records, opened; then each record typed in as the user would.
  static int files = 0;
  // The counter is shared by the whole process, so each call gets a new name (Fill1, Fill2, ...)
  // and never reopens an earlier file.
  const std::string path = folder + "\\Fill" + std::to_string(++files) + ".QuillClipsLib";
  std::string bytes;
  for (size_t i = 0; i < texts.size(); ++i)
    bytes += "#" + std::to_string(i) + " begin\r\n#" + std::to_string(i) + " end\r\n";
  WriteFileBytes(path, bytes);
  ASSERT_TRUE(w->OpenNotesFile(path, false, false));
  ASSERT_EQ(w->NotesCount(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    w->SelectNote(static_cast<uint32_t>(i), true, false);
    // Selects all, then replaces the selection with undo allowed, as typing over the record would.
    SendMessageA(w->EditBox, EM_SETSEL, 0, -1);
    SendMessageA(w->EditBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(texts[i].c_str()));
  }
  w->SelectNote(0, true, false);
  // Clears the undo history left by filling, so each test starts without any.
  SendMessageA(w->EditBox, EM_EMPTYUNDOBUFFER, 0, 0);
}

void NotesWindowTest::WriteFileBytes(const std::string &path, const std::string &bytes) {
  // CREATE_ALWAYS cuts an existing file to zero length. The ASSERT returns from this void helper
  // at once if the file cannot be made.
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

std::string NotesWindowTest::ReadFileBytes(const std::string &path) {
  // Sharing read and write lets the read succeed while another handle keeps the file open.
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  // A file that cannot be opened reads as "<missing>", which no content compared in these tests
  // equals.
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) out.append(buffer, got);
  CloseHandle(f);
  return out;
}

std::vector<std::string> NotesWindowTest::Texts() const {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < w->NotesCount(); ++i) out.push_back(w->GetNoteText(i));
  return out;
}

void NotesWindowTest::Type(const std::string &text) {
  // Each byte is cast to unsigned char so that values above 127 reach WM_CHAR as positive codes.
  // The lParam of 1 is a repeat count of one.
  for (char c : text) SendMessageA(w->EditBox, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void NotesWindowTest::Shot(const std::string &name) { RequestScreenshot("notes-" + name, 500); }
