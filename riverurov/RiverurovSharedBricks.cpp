#include "riverurov/RiverurovSharedBricks.h"

#include <cstring>

#include "common/SharedBrickBlocks.h"

namespace riverurov {

namespace {

using sharedbricks::TBlockTag;

// The last section read stays mapped: repeated reads of one brick (a drop target asking several
// times, a preview and a save) then cost one copy and no page faults. Only used under the brick
// lock, which keeps the other threads of this process out.
struct TKeptView {
  TBlockTag Tag{};
  const uint8_t *View = nullptr;
  HANDLE Owner = nullptr;  // PROCESS_DUP_HANDLE on the owner of Tag's section
  DWORD OwnerId = 0;
};
TKeptView Kept;

void DropView() {
  if (Kept.View) UnmapViewOfFile(Kept.View);
  Kept.View = nullptr;
  Kept.Tag = TBlockTag{};
}

HANDLE OwnerProcess(DWORD id) {
  if (Kept.Owner && Kept.OwnerId == id) return Kept.Owner;
  if (Kept.Owner) CloseHandle(Kept.Owner);
  Kept.Owner = OpenProcess(PROCESS_DUP_HANDLE, FALSE, id);
  Kept.OwnerId = Kept.Owner ? id : 0;
  return Kept.Owner;
}

// Maps the section the ticket names, read-only. The ticket comes from a mapping anybody may
// write: the section counts only if it is as large as the ticket says and carries the very tag.
const uint8_t *MapTicket(const TBlockTag &ticket) {
  HANDLE owner = OwnerProcess(ticket.OwnerProcessId);
  if (!owner) return nullptr;
  HANDLE section = nullptr;
  if (!DuplicateHandle(owner, reinterpret_cast<HANDLE>(static_cast<uintptr_t>(ticket.Section)),
                       GetCurrentProcess(), &section, FILE_MAP_READ, FALSE, 0)) {
    // The process may have ended and its id gone to a new owner: open it afresh next time.
    CloseHandle(Kept.Owner);
    Kept.Owner = nullptr;
    Kept.OwnerId = 0;
    return nullptr;
  }
  auto *view = static_cast<const uint8_t *>(MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0));
  CloseHandle(section);
  if (!view) return nullptr;
  MEMORY_BASIC_INFORMATION info{};
  const uint64_t need = uint64_t{sharedbricks::TagPageSize} + ticket.Size;
  if (VirtualQuery(view, &info, sizeof info) && info.AllocationBase == view && info.RegionSize >= need &&
      std::memcmp(view, &ticket, sizeof ticket) == 0)
    return view;
  UnmapViewOfFile(view);
  return nullptr;
}

}  // namespace

void ClearBrickTicket(uint8_t *brickBuffer) { std::memset(brickBuffer, 0, sizeof(TBlockTag)); }

bool CopySharedBrick(const uint8_t *brickBuffer, DWORD count, uint8_t *dest) {
  TBlockTag ticket;
  std::memcpy(&ticket, brickBuffer, sizeof ticket);
  if (ticket.Magic != sharedbricks::TagMagic || count > ticket.Size) return false;
  if (!Kept.View || std::memcmp(&Kept.Tag, &ticket, sizeof ticket) != 0) {
    DropView();
    const uint8_t *view = MapTicket(ticket);
    if (!view) return false;
    Kept.View = view;
    Kept.Tag = ticket;
  }
  std::memcpy(dest, Kept.View + sharedbricks::TagPageSize, count);
  return true;
}

void ReleaseSharedBrickView() {
  DropView();
  if (Kept.Owner) CloseHandle(Kept.Owner);
  Kept.Owner = nullptr;
  Kept.OwnerId = 0;
}

}  // namespace riverurov
