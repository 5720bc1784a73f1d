// A running Quillory in a fresh program folder and registry, with its clips window at hand.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/RegistryRoot.h"
#include "tests/support/SpineViewer.h"

namespace spine {

using namespace testsupport;

inline constexpr DWORD Patience = 15000;
inline constexpr char EngineKey[] = "Software\\Tallowmere team\\Quillory\\Properties\\Engine";
inline constexpr char ClipperKey[] = "Software\\Tallowmere team\\Quillory\\Properties\\Clipper";
inline constexpr char RunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// A boolean or integer value as the settings store writes it (REG_NONE, 1 or 4 bytes).
inline std::optional<uint32_t> ReadNumber(const char *key, const char *name) {
  auto raw = ReadRawValue(HKEY_LOCAL_MACHINE, key, name);
  if (!raw || raw->bytes.empty() || raw->bytes.size() > 4) return std::nullopt;
  uint32_t value = 0;
  memcpy(&value, raw->bytes.data(), raw->bytes.size());
  return value;
}

// Text as CF_TEXT holds it, with its terminating zero.
inline std::string Text0(const std::string &text) { return std::string(text.c_str(), text.size() + 1); }

class RunningProgramTest : public CleanRegistryTest {
 protected:
  void SetUp() override {
    CleanRegistryTest::SetUp();
    ASSERT_TRUE(EmptyTheClipboard());
    program = std::make_unique<ProgramUnderTest>("spine");
    ASSERT_TRUE(program->Start());
    ASSERT_TRUE(WaitUntil([&] { return (clips = ClipsWindowOf(program->ProcessId())) != nullptr; },
                          Patience));
    ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, Patience));
  }
  void TearDown() override {
    if (program) {
      EXPECT_TRUE(program->Stop());
    }
    program.reset();
    CleanRegistryTest::TearDown();
  }

  uint32_t Count() { return static_cast<uint32_t>(AskOwner(clips, WM_QL_GETCLIPSCOUNT)); }

  std::unique_ptr<ProgramUnderTest> program;
  HWND clips = nullptr;
};

}  // namespace spine
