// The block that every copy of QLKeysMon shares: one named, paging-file backed mapping of 24 bytes.
// Handles are kept as 32-bit values so that the layout never depends on the pointer size.
#pragma once
#include <cstddef>
#include <cstdint>

namespace keysmon {

inline constexpr char kBlockName[] = "Quillory - Keyboard monitoring info";

#pragma pack(push, 1)
struct MonitorBlock {
  std::uint8_t initialised;  // 1 after Initialize, 0 after Finalize
  std::uint8_t reserved[3];  // always 0
  std::uint32_t keyboardHook;
  std::uint32_t mouseHook;
  std::uint32_t masterWindow;
  std::uint32_t masterProcessId;
  std::uint32_t callbackMessage;
};
#pragma pack(pop)

static_assert(sizeof(MonitorBlock) == 24);
static_assert(offsetof(MonitorBlock, initialised) == 0);
static_assert(offsetof(MonitorBlock, keyboardHook) == 4);
static_assert(offsetof(MonitorBlock, mouseHook) == 8);
static_assert(offsetof(MonitorBlock, masterWindow) == 12);
static_assert(offsetof(MonitorBlock, masterProcessId) == 16);
static_assert(offsetof(MonitorBlock, callbackMessage) == 20);

// A key whose send to the master timed out is queued once more as this registered message, for the
// library's copy in the master's process; that copy marks the master window it watches with this
// window property.
inline constexpr char kLateMessageName[] = "Quillory - Keyboard monitoring late input";
inline constexpr char kWatchedPropName[] = "Quillory - Keyboard monitoring watched";

// How long a hooked thread waits for the master's answer before the input passes through.
inline constexpr unsigned kMasterTimeoutMs = 300;

}  // namespace keysmon
