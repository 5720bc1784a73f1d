// Big brick blocks live in sections of their own. A viewer maps the section read-only and copies
// the brick once, where the brick data buffer would cost the owner's copy in and the viewer's copy
// out. Smaller blocks stay on the heap: below a few MiB what a section adds to making the block
// and to its first read (the section's calls, slower first touches of shared pages) outweighs the
// second copy it saves.
#pragma once
#include <windows.h>

#include <cstdint>

namespace sharedbricks {

inline constexpr uint32_t MinSharedSize = 2u << 20;
// The first page of a section holds its tag; the brick's bytes start on the next page.
inline constexpr uint32_t TagPageSize = 4096;
inline constexpr uint32_t TagMagic = 0x6B635242;  // "BRck"

#pragma pack(push, 1)
// Written once by the owner at the start of the section, before anybody can see the block. A
// seek to a shared brick copies it to the start of the brick data buffer as the viewer's ticket;
// the viewer trusts a mapped section only if its tag equals the ticket.
struct TBlockTag {
  uint32_t Magic;
  uint32_t OwnerProcessId;
  uint32_t RunTag;   // tells blocks of an earlier owner with the same process id apart
  uint32_t Serial;   // never reused within a run
  uint32_t Size;     // the brick's bytes
  uint32_t Section;  // the owner's handle of the section (handle values fit in 32 bits)
};
#pragma pack(pop)
static_assert(sizeof(TBlockTag) == 24);

// Owner side. A block of `size` bytes, fixed and never moved; nullptr when memory lacks. Big
// blocks fall back to the heap when the system gives no section.
void *AllocBrickBlock(uint32_t size);
void FreeBrickBlock(void *data);
// The tag of a block that lives in a section; nullptr for a heap block.
const TBlockTag *SharedTagOf(const void *data);
// Answers a seek: the ticket of a shared block at the start of the brick data buffer. For a heap
// block it writes nothing (the viewer cleared the ticket before it asked).
void PublishBrickTicket(void *brickBuffer, const void *data);

}  // namespace sharedbricks
