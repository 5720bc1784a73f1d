// The shared memory of Riverurov: one named file mapping with a fixed, versioned layout.
// Only fixed-width fields: window handles are kept as 32-bit values so that a 64-bit viewer
// can share the same memory.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/QLProtocol.h"

namespace riverurov {

inline constexpr uint32_t LayoutMagic = 0x76527652;  // "RvRv"
inline constexpr uint32_t LayoutVersion = 2;
inline constexpr uint32_t MaxViewers = 64;
// Viewers read the collected text into 131072 bytes (NUL included) and write the whole memo back,
// so the text never grows beyond what they can read.
inline constexpr uint32_t CollectedTextCapacity = 131071;
// The owner copies at most this much per request 1238.
inline constexpr uint32_t BrickChunkSize = BrickDataBufferSize;

#pragma pack(push, 1)

struct TViewerSlot {
  uint32_t Id;   // 0 = free
  uint32_t Wnd;
};
static_assert(sizeof(TViewerSlot) == 8);

struct TSharedLayout {
  uint32_t Magic;
  uint32_t Version;
  uint32_t LayoutSize;
  uint32_t OwnerWnd;            // 0 = no owner
  uint32_t OwnerProcessId;
  uint32_t NextViewerId;
  uint32_t IgnoreOwnerCollect;  // a viewer has just put text on the clipboard itself
  uint32_t IgnoreSetTick;       // GetTickCount() when it did
  uint32_t ClipInfoSerial;      // bumped by every clip info request
  uint32_t PreviewSerial;       // bumped by every preview request
  uint32_t BrickSeekSerial;     // bumped by every seek
  uint32_t TextLength;
  uint32_t TextRewrites;        // bumped whenever the collected text is replaced or cleared
  uint32_t TextAppended;        // bytes ever appended by CollectThis (wraps)
  uint32_t BrickDataSize;       // bytes of BrickData; readers clamp it to what they were built with
  uint32_t Reserved[1];
  TViewerSlot Viewers[MaxViewers];
  char Text[CollectedTextCapacity + 1];
  uint8_t ClipInfo[ClipInfoRecordSize];
  uint8_t Preview[PreviewRecordSize];
  char TargetPath[TargetPathSize];
  uint8_t Padding[3160];        // brick data starts on a page boundary
  uint8_t BrickData[BrickChunkSize];
};

#pragma pack(pop)

static_assert(offsetof(TSharedLayout, BrickDataSize) == 56);
static_assert(offsetof(TSharedLayout, Viewers) == 64);
static_assert(offsetof(TSharedLayout, Text) == 576);
static_assert(offsetof(TSharedLayout, ClipInfo) == 131648);
static_assert(offsetof(TSharedLayout, Preview) == 143960);
static_assert(offsetof(TSharedLayout, TargetPath) == 406176);
static_assert(offsetof(TSharedLayout, BrickData) == 409600);
static_assert(sizeof(TSharedLayout) == 409600 + BrickChunkSize);
static_assert(BrickChunkSize % 4096 == 0);

}  // namespace riverurov
