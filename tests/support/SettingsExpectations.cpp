/*
 * Checks each saved option under ProgramRoot's Properties key against its default. Each default is
 * rebuilt as the exact bytes the option should hold, and every option is compared on type and
 * bytes.
 */
#include "tests/support/SettingsExpectations.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/RegistryRoot.h"

namespace testsupport {

void ExpectDefaultOptionsInRegistry() {
  const std::string properties = std::string(ProgramRoot) + "\\Properties";
  // An int is taken as its four bytes in machine order, a bool as one byte 1 or 0, and the float
  // 1.0f as its four raw bytes.
  auto i32 = [](int v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
  auto b8 = [](bool v) { return std::string(1, v ? '\1' : '\0'); };
  const float one = 1.0f;
  struct Option {
    const char *name;
    std::string bytes;
  } options[] = {
      {"ClipperActivationDelay", i32(1200)},
      {"ListenForCtrl", b8(true)},
      {"ListenForShift", b8(true)},
      {"SaveClipsStack", b8(true)},
      {"SaveClipsMaxCount", i32(10)},
      {"LimitClipsSizeOnSave", b8(true)},
      {"SaveClipsMaxSize", i32(2)},
      {"ShowTrayIcon", b8(true)},
      {"OnDoubleClick", i32(4)},
      {"QuickViewPlacement", i32(0)},
      {"QVTimeMultiplier", std::string(reinterpret_cast<const char *>(&one), 4)},
      {"QuickViewBackground", i32(1)},
      {"SkipPrivateClips", b8(true)},
      {"ShowHoldShifTrayIconTip", b8(true)},
  };
  for (const auto &option : options) {
    auto raw = ReadRawValue(HKEY_LOCAL_MACHINE, properties, option.name);
    // A missing option adds a failure and the loop goes on, so a single run reports all absent or
    // wrong options.
    if (!raw) {
      ADD_FAILURE() << option.name << " is missing";
      continue;
    }
    // Every option is expected with type REG_NONE, whatever its size.
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_NONE)) << option.name;
    EXPECT_EQ(raw->bytes, option.bytes) << option.name;
  }
}

}  // namespace testsupport
