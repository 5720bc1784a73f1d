// A running Quillory with records files of the test's own in its ClipsLib folder, and the notes
// browser read and driven from this process as another program would.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/MessageBoxes.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/Typist.h"

inline constexpr DWORD Patience = 20000;

// A pop-up menu is on the screen.
bool MenuIsOpen();

// The bytes of a records file holding these texts as the program writes them.
std::string RecordsFileBytes(const std::vector<std::string> &texts);

class NotesProgramTest : public testsupport::CleanRegistryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh program folder (the program is not started).
  void Prepare();
  std::string LibPath(const std::string &name) const;  // ClipsLib\name
  void WriteLib(const std::string &name, const std::string &bytes) const;
  std::string ReadLib(const std::string &name) const;  // "<missing>" when absent
  // Starts the program with args; waits until the notes window exists.
  void Start(const std::string &args = "");
  void Stop();

  HWND Notes() const;       // the notes browser
  HWND Editor() const;      // its editor
  std::string Caption() const;
  std::string PageText() const;   // status bar panel 0
  std::string EditorText() const;
  bool NotesVisible() const;
  // Posts a button or menu command to the notes browser and waits until it was handled.
  void Command(int id);
  // Sends a message to the main window as another process does (through MainWnd).
  void PostToMain(UINT message);
  // A second Quillory with these arguments (hands over and ends).
  void Second(const std::string &args);
  // Brings the notes browser to the front with the focus in its editor.
  void FocusNotes();
  void TypeIntoNotes(const std::string &keys);

  std::unique_ptr<testsupport::ProgramUnderTest> program;
  std::unique_ptr<testsupport::MessageBoxWatcher> boxes;  // answers OK by default
};
