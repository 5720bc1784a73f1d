// A notes browser created in the test process, with its files in a fresh folder.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "notes/WhereIsYourSmile.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/RegistryRoot.h"

class NotesWindowTest : public testsupport::CleanRegistryTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the window (hidden unless showAtStart).
  void Create(bool showAtStart = false);
  void Destroy();
  // Replaces the records with these texts and shows the first.
  void Fill(const std::vector<std::string> &texts);
  std::vector<std::string> Texts() const;
  static void WriteFileBytes(const std::string &path, const std::string &bytes);
  static std::string ReadFileBytes(const std::string &path);
  void Type(const std::string &text);  // into the editor, as keys would
  void Shot(const std::string &name);

  std::string folder;  // the program folder of the test: ClipsLib lives in it
  std::unique_ptr<TWhereIsYourSmile> w;
};

inline std::string RecordsOf(const std::vector<std::string> &lines) {
  // Each entry is one record of one text line.
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i)
    out += "#" + std::to_string(i) + " begin\r\n  " + lines[i] + "\r\n#" + std::to_string(i) + " end\r\n";
  return out;
}

// Holds the given modifier keys down for this thread's key state while alive.
class HeldKeys {
 public:
  explicit HeldKeys(std::initializer_list<int> keys) {
    GetKeyboardState(saved_);
    BYTE state[256];
    memcpy(state, saved_, sizeof state);
    for (int k : keys) state[k] |= 0x80;
    SetKeyboardState(state);
  }
  ~HeldKeys() { SetKeyboardState(saved_); }

 private:
  BYTE saved_[256];
};

