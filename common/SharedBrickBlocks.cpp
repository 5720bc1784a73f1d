/*
 * Allocates brick blocks either as a view of a pagefile-backed section or as a fixed heap block. A
 * section's first page carries a TBlockTag, and the returned pointer skips that page. SharedTagOf
 * tells the two kinds apart by asking the memory manager whether the pointer lies one tag page
 * into a mapped view whose tag matches. FreeBrickBlock and PublishBrickTicket use that test, so no
 * record of each block's kind is kept.
 */
#include "common/SharedBrickBlocks.h"

#include <cstring>

namespace sharedbricks {

namespace {

uint32_t RunTag() {
  // Computed once per process on first use; the low bit is forced to 1, so the tag is never zero.
  static const uint32_t tag = [] {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<uint32_t>(now.LowPart ^ now.HighPart ^ GetTickCount()) | 1u;
  }();
  return tag;
}

uint32_t NextSerial() {
  static volatile LONG serial = 0;
  return static_cast<uint32_t>(InterlockedIncrement(&serial));
}

void *AllocSectionBlock(uint32_t size) {
  // Widened to 64 bits so that adding the tag page cannot wrap; e.g. a 2 MiB brick asks for
  // 2097152 + 4096 bytes.
  const uint64_t total = uint64_t{TagPageSize} + size;
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      static_cast<DWORD>(total >> 32), static_cast<DWORD>(total), nullptr);
  if (!section) return nullptr;
  auto *base = static_cast<uint8_t *>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
  if (!base) {
    CloseHandle(section);
    return nullptr;
  }
  TBlockTag tag{};
  tag.Magic = TagMagic;
  tag.OwnerProcessId = GetCurrentProcessId();
  tag.RunTag = RunTag();
  tag.Serial = NextSerial();
  tag.Size = size;
  tag.Section = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(section));
  std::memcpy(base, &tag, sizeof tag);
  return base + TagPageSize;
}

}  // namespace

void *AllocBrickBlock(uint32_t size) {
  if (size >= MinSharedSize)
    if (void *block = AllocSectionBlock(size)) return block;
  // GlobalAlloc of 0 bytes hands out a discarded handle, not a block.
  return GlobalAlloc(GMEM_FIXED, size ? size : 1);
}

const TBlockTag *SharedTagOf(const void *data) {
  if (!data) return nullptr;
  const auto *base = static_cast<const uint8_t *>(data) - TagPageSize;
  MEMORY_BASIC_INFORMATION info{};
  // A heap block fails the MEM_MAPPED or allocation-base test, so it yields nullptr before the tag
  // page is ever read.
  if (!VirtualQuery(data, &info, sizeof info) || info.Type != MEM_MAPPED || info.AllocationBase != base)
    return nullptr;
  const auto *tag = reinterpret_cast<const TBlockTag *>(base);
  return tag->Magic == TagMagic && tag->OwnerProcessId == GetCurrentProcessId() ? tag : nullptr;
}

void FreeBrickBlock(void *data) {
  if (!data) return;
  if (const TBlockTag *tag = SharedTagOf(data)) {
    HANDLE section = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(tag->Section));
    UnmapViewOfFile(tag);
    CloseHandle(section);
    return;
  }
  GlobalFree(data);
}

void PublishBrickTicket(void *brickBuffer, const void *data) {
  if (!brickBuffer) return;
  if (const TBlockTag *tag = SharedTagOf(data)) std::memcpy(brickBuffer, tag, sizeof *tag);
}

}  // namespace sharedbricks
