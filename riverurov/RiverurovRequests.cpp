// Viewer requests that come back through the shared buffers: clip info, preview, brick data,
// and the target path of saves and loads.
#include <cstring>

#include "common/QLMessages.h"
#include "common/QLProtocol.h"
#include "common/clipsRiverurov.h"
#include "riverurov/RiverurovBridge.h"
#include "riverurov/RiverurovLogic.h"
#include "riverurov/RiverurovShared.h"
#include "riverurov/RiverurovSharedBricks.h"

namespace riverurov {

namespace {

// A buffer lock is held for at most one request of the longest kind (plus a retry or two), so
// waiting a little longer than that never gives up on a peer that is merely slow.
constexpr DWORD BufferLockBoundMs = WorkRequestBoundMs + CheapRequestBoundMs;
// A viewer that handles a notification while its own request waits may ask again from inside
// the handler and reuse the buffer; the outer request then asks once more.
constexpr int NestedRetries = 4;
constexpr uint8_t ChunkPattern = 0x5A;

uint32_t Bump(uint32_t &serial) {
  return static_cast<uint32_t>(InterlockedIncrement(reinterpret_cast<volatile LONG *>(&serial)));
}
uint32_t Read(const uint32_t &serial) { return *static_cast<const volatile uint32_t *>(&serial); }

enum class Chunk { Copied, NotCopied, Interrupted, NoAnswer };

// One 1238 request for the chunk at offset; the seek of `seekSerial` must still stand.
Chunk AskChunk(TSharedLayout *s, uint32_t seekSerial, DWORD offset, DWORD count, uint8_t pattern) {
  MarkChunk(s->BrickData, count, pattern);
  LRESULT ignored;
  if (!AskOwner(WM_QL_GETBRICKDATA, offset, count, ignored)) return Chunk::NoAnswer;
  if (Read(s->BrickSeekSerial) != seekSerial) return Chunk::Interrupted;
  return ChunkStillMarked(s->BrickData, count, pattern) ? Chunk::NotCopied : Chunk::Copied;
}

bool ReadBrick(TSharedLayout *s, DWORD clip, DWORD brick, DWORD count, uint8_t *dest) {
  Lock lock(LockId::Brick, BufferLockBoundMs);
  if (!lock.Held()) return false;
  int restarts = 0;
  uint32_t seekSerial = 0;
  bool seeked = false;
  DWORD offset = 0;
  while (offset < count) {
    if (!seeked) {
      // The owner keeps one seek for everybody; the brick lock keeps other viewers' seeks out.
      seekSerial = Bump(s->BrickSeekSerial);
      ClearBrickTicket(s->BrickData);
      LRESULT ignored;
      if (!AskOwner(WM_QL_SEEKBRICK, clip, brick, ignored)) return false;
      if (Read(s->BrickSeekSerial) != seekSerial) {
        if (++restarts > NestedRetries) return false;
        continue;
      }
      seeked = true;
      // The owner answered with a ticket: the brick is mapped and copied here in one piece.
      if (offset == 0 && CopySharedBrick(s->BrickData, count, dest)) return true;
    }
    const DWORD most = BrickRequestSize(Read(s->BrickDataSize), BrickChunkSize);
    const DWORD chunk = count - offset < most ? count - offset : most;
    Chunk got = AskChunk(s, seekSerial, offset, chunk, ChunkPattern);
    if (got == Chunk::NotCopied)
      got = AskChunk(s, seekSerial, offset, chunk, static_cast<uint8_t>(~ChunkPattern));
    if (got == Chunk::Interrupted) {
      if (++restarts > NestedRetries) return false;
      seeked = false;
      continue;
    }
    if (got != Chunk::Copied) return false;
    std::memcpy(dest + offset, s->BrickData, chunk);
    offset += chunk;
    restarts = 0;
  }
  return true;
}

bool SendWithTargetPath(UINT msg, WPARAM wParam, const char *path) {
  TSharedLayout *s = Shared();
  if (!s || !path || !CurrentOwner(false)) return false;
  const size_t length = std::strlen(path);
  if (length >= TargetPathSize) return false;
  Lock lock(LockId::TargetPath, BufferLockBoundMs);
  if (!lock.Held()) return false;
  std::memset(s->TargetPath, 0, TargetPathSize);
  std::memcpy(s->TargetPath, path, length);
  LRESULT result = 0;
  return AskOwner(msg, wParam, 0, result) && result != 0;
}

}  // namespace

}  // namespace riverurov

using namespace riverurov;

extern "C" void *WINAPI GetClipInfoBufPtr(void) {
  TSharedLayout *s = Shared();
  return s ? s->ClipInfo : nullptr;
}

extern "C" void *WINAPI GetClipPreviewBufPtr(void) {
  TSharedLayout *s = Shared();
  return s ? s->Preview : nullptr;
}

extern "C" void *WINAPI GetBrickDataBufPtr(void) {
  TSharedLayout *s = Shared();
  return s ? s->BrickData : nullptr;
}

extern "C" void WINAPI GetTargetPath(char *buf264) {
  if (!buf264) return;
  TSharedLayout *s = Shared();
  if (!s) {
    buf264[0] = '\0';
    return;
  }
  std::memcpy(buf264, s->TargetPath, TargetPathSize - 1);
  buf264[TargetPathSize - 1] = '\0';
}

extern "C" BOOL WINAPI GetClipInfo(DWORD clipIndex, void *buf12312) {
  TAnswerReport report;
  if (!buf12312) return FALSE;
  auto *dest = static_cast<uint8_t *>(buf12312);
  TSharedLayout *s = Shared();
  if (s && CurrentOwner(false)) {
    Lock lock(LockId::ClipInfo, BufferLockBoundMs);
    for (int attempt = 0; lock.Held() && attempt <= NestedRetries; ++attempt) {
      const uint32_t serial = Bump(s->ClipInfoSerial);
      MarkClipInfo(s->ClipInfo);
      LRESULT ignored;
      if (!AskOwner(WM_QL_GETCLIPINFO, clipIndex, 0, ignored)) break;
      if (Read(s->ClipInfoSerial) != serial) continue;
      if (!ClipInfoWritten(s->ClipInfo)) break;
      std::memcpy(dest, s->ClipInfo, ClipInfoRecordSize);
      dest[ClipInfoTextLastByte] = 0;
      return TRUE;
    }
  }
  std::memset(dest, 0, ClipInfoRecordSize);
  return FALSE;
}

extern "C" BOOL WINAPI GetClipPreviewData(DWORD clipIndex, COLORREF background, void *buf262216) {
  TAnswerReport report;
  if (!buf262216) return FALSE;
  auto *dest = static_cast<uint8_t *>(buf262216);
  TSharedLayout *s = Shared();
  if (s && CurrentOwner(false)) {
    Lock lock(LockId::Preview, BufferLockBoundMs);
    for (int attempt = 0; lock.Held() && attempt <= NestedRetries; ++attempt) {
      const uint32_t serial = Bump(s->PreviewSerial);
      MarkPreview(s->Preview);
      LRESULT ignored;
      if (!AskOwner(WM_QL_GETCLIPPREVIEWDIB, clipIndex, static_cast<LPARAM>(background), ignored))
        break;
      if (Read(s->PreviewSerial) != serial) continue;
      if (!PreviewWritten(s->Preview)) break;
      CopyPreviewAnswer(s->Preview, dest);
      return TRUE;
    }
  }
  std::memset(dest, 0, PreviewRecordSize);
  return FALSE;
}

extern "C" UINT WINAPI GetBrickFormat(DWORD clipIndex, DWORD brickIndex) {
  TAnswerReport report;
  return static_cast<UINT>(SendMsgToOwner(WM_QL_GETBRICKFORMAT, clipIndex, brickIndex));
}

extern "C" DWORD WINAPI GetBrickSize(DWORD clipIndex, DWORD brickIndex) {
  TAnswerReport report;
  return static_cast<DWORD>(SendMsgToOwner(WM_QL_GETBRICKSIZE, clipIndex, brickIndex));
}

extern "C" LONG WINAPI FindBrickFormat(DWORD clipIndex, UINT format) {
  TAnswerReport report;
  LRESULT result = 0;
  if (!AskOwner(WM_QL_FINDBRICKFORMAT, clipIndex, format, result)) return -1;
  return static_cast<LONG>(result);
}

extern "C" BOOL WINAPI GetBrickData(DWORD clipIndex, DWORD brickIndex, DWORD count, void *dest) {
  TAnswerReport report;
  if (!dest && count != 0) return FALSE;
  TSharedLayout *s = Shared();
  if (!s || !CurrentOwner(false)) {
    if (count) std::memset(dest, 0, count);
    return FALSE;
  }
  // Nothing to copy: the answer is whether that brick exists (every brick has a format).
  if (count == 0) return GetBrickFormat(clipIndex, brickIndex) != 0;
  auto *bytes = static_cast<uint8_t *>(dest);
  if (ReadBrick(s, clipIndex, brickIndex, count, bytes)) return TRUE;
  std::memset(bytes, 0, count);
  return FALSE;
}

extern "C" BOOL WINAPI SaveClip(DWORD clipIndex, const char *path) {
  TAnswerReport report;
  return SendWithTargetPath(WM_QL_SAVECLIP, clipIndex, path);
}

extern "C" BOOL WINAPI LoadClip(const char *path, BOOL showError) {
  TAnswerReport report;
  return SendWithTargetPath(WM_QL_LOADCLIP, showError ? 1 : 0, path);
}
