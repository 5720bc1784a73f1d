#include "tests/unit/noteswindow/NotesWindowFixture.h"

#include <richedit.h>

#include "app/Quill.h"
#include "app/props.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestPaths.h"

using namespace testsupport;

void NotesWindowTest::SetUp() {
  CleanRegistryTest::SetUp();
  ResetPropertiesToDefaults();
  folder = MakeTempDir("noteswindow");
  quill::MainBinDir = folder;
  quill::ShowNotesAtStart = false;
  quill::OpenOptionsAtStart = false;
}

void NotesWindowTest::TearDown() {
  Destroy();
  RemoveTree(folder);
  CleanRegistryTest::TearDown();
}

void NotesWindowTest::Create(bool showAtStart) {
  w = std::make_unique<TWhereIsYourSmile>();
  quill::NotesWindow = w.get();
  ASSERT_TRUE(w->Create(showAtStart));
}

void NotesWindowTest::Destroy() {
  if (w) w->DestroyWnd();
  w.reset();
  quill::NotesWindow = nullptr;
}

void NotesWindowTest::Fill(const std::vector<std::string> &texts) {
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i == 0) {
      w->SelectNote(0, false, false);
      SetWindowTextA(w->EditBox, texts[0].c_str());
      continue;
    }
    w->AppendNote(texts[i]);
  }
  w->SelectNote(0, true, false);
}

std::vector<std::string> NotesWindowTest::Texts() const {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < w->NotesCount(); ++i) out.push_back(w->GetNoteText(i));
  return out;
}

void NotesWindowTest::Type(const std::string &text) {
  for (char c : text) SendMessageA(w->EditBox, WM_CHAR, static_cast<unsigned char>(c), 1);
}

void NotesWindowTest::Shot(const std::string &name) { RequestScreenshot("notes-" + name, 500); }
