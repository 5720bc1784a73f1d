/*
 * Implements the byte tests that tell whether the owner answered a request through the shared
 * buffers, trims a preview answer to the bytes its bitmap header accounts for, and keeps collected
 * text within capacity. A caller marks a record or chunk, sends the request, then calls the
 * matching Written or StillMarked test. CopyPreviewAnswer relies on PreviewAnswerBytes to zero
 * whatever the owner did not fill. No state is kept here: every function works only on buffers the
 * caller passes.
 */
#include "riverurov/RiverurovLogic.h"

#include <cstring>

#include "common/QLProtocol.h"

namespace riverurov {

namespace {
constexpr uint8_t Marker = 0xA5;
constexpr size_t ClipInfoHeaderBytes = offsetof(TClipInfoRecord, Text);  // 21
constexpr size_t PreviewFactsBytes = offsetof(TPreviewRecordHead, Header);  // 32
constexpr size_t PreviewReservedAt = offsetof(TPreviewRecordHead, Reserved);
constexpr size_t ChunkMarkBytes = 8;

bool AllEqual(const uint8_t *p, size_t n, uint8_t value) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != value) return false;
  return true;
}
}  // namespace

void MarkClipInfo(uint8_t *record) {
  std::memset(record, Marker, ClipInfoHeaderBytes);
  std::memset(record + ClipInfoHeaderBytes, 0, ClipInfoRecordSize - ClipInfoHeaderBytes);
  record[ClipInfoTextLastByte] = Marker;
}

bool ClipInfoWritten(const uint8_t *record) {
  // The record counts as written when the last text byte lost the marker or any header byte
  // differs from it.
  return record[ClipInfoTextLastByte] != Marker || !AllEqual(record, ClipInfoHeaderBytes, Marker);
}

void MarkPreview(uint8_t *record) {
  std::memset(record, Marker, PreviewFactsBytes);
  std::memset(record + PreviewFactsBytes, 0, sizeof(TPreviewBitmapHeader));
}

bool PreviewWritten(const uint8_t *record) {
  // The reserved field is not written by the owner; leave it out of the test.
  return !AllEqual(record, PreviewReservedAt, Marker) ||
         !AllEqual(record + PreviewReservedAt + 4, PreviewFactsBytes - PreviewReservedAt - 4, Marker);
}

size_t PreviewAnswerBytes(const uint8_t *record) {
  TPreviewBitmapHeader h;
  std::memcpy(&h, record + PreviewFactsBytes, sizeof h);
  if (h.biSize != sizeof h || h.biWidth <= 0 || h.biHeight == 0 || h.biBitCount != 24 ||
      h.biPlanes != 1 || h.biCompression != 0)
    return PreviewFactsBytes;
  // The height is negated as int64 so that the most negative value cannot overflow; a negative
  // height counts by its size.
  const uint64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
  // Rows are padded to 4 bytes. For example, width 10 gives 30 bytes, rounded up to a stride of
  // 32, and height -5 then gives an area of sizeof h + 160.
  const uint64_t stride = (static_cast<uint64_t>(h.biWidth) * 3 + 3) & ~uint64_t{3};
  const uint64_t area = sizeof h + stride * height;
  // A picture larger than the area leaves only the 32 facts as the answer.
  if (area > PreviewAreaSize) return PreviewFactsBytes;
  return PreviewFactsBytes + static_cast<size_t>(area);
}

void CopyPreviewAnswer(const uint8_t *record, uint8_t *dest) {
  const size_t n = PreviewAnswerBytes(record);
  std::memcpy(dest, record, n);
  std::memset(dest + n, 0, PreviewRecordSize - n);
  // This runs after the copy, so the owner's unwritten reserved field never reaches the viewer.
  std::memset(dest + PreviewReservedAt, 0, 4);
}

void MarkChunk(uint8_t *chunk, size_t count, uint8_t pattern) {
  // Chunks of 16 bytes or fewer are marked whole, so the two 8-byte ends never overlap.
  if (count <= 2 * ChunkMarkBytes) {
    std::memset(chunk, pattern, count);
    return;
  }
  std::memset(chunk, pattern, ChunkMarkBytes);
  std::memset(chunk + count - ChunkMarkBytes, pattern, ChunkMarkBytes);
}

bool ChunkStillMarked(const uint8_t *chunk, size_t count, uint8_t pattern) {
  if (count <= 2 * ChunkMarkBytes) return AllEqual(chunk, count, pattern);
  return AllEqual(chunk, ChunkMarkBytes, pattern) &&
         AllEqual(chunk + count - ChunkMarkBytes, ChunkMarkBytes, pattern);
}

uint32_t BrickRequestSize(uint32_t claimed, uint32_t capacity) {
  constexpr uint32_t Least = 65536;
  // With a 1 MiB capacity, a claimed 4096 gives 65536 and a claimed 2 MiB gives the capacity.
  if (capacity <= Least) return capacity;
  if (claimed < Least) return Least;
  return claimed < capacity ? claimed : capacity;
}

namespace {
// The first character boundary at or after `at`, walking from the start of text.
size_t BoundaryFrom(const char *text, size_t size, size_t at, LeadBytePredicate isLeadByte) {
  if (!isLeadByte) return at;
  size_t i = 0;
  while (i < at && i < size) i += isLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
  return i < size ? i : size;
}
}  // namespace

uint32_t AppendCollected(char *text, uint32_t length, const char *add, size_t addLength,
                         uint32_t capacity, LeadBytePredicate isLeadByte) {
  if (length > capacity) length = capacity;
  // The new text alone fills the buffer, so the old text goes entirely. With capacity 10 and
  // addLength 14, at least the first 4 bytes are dropped.
  if (addLength >= capacity) {
    // Only the newest part of the new text survives.
    const size_t from = BoundaryFrom(add, addLength, addLength - capacity, isLeadByte);
    const size_t kept = addLength - from;
    std::memcpy(text, add + from, kept);
    text[kept] = '\0';
    return static_cast<uint32_t>(kept);
  }
  const size_t total = static_cast<size_t>(length) + addLength;
  if (total > capacity) {
    // For example, length 8, add 5 and capacity 10 drop the 3 oldest bytes, or 4 when a
    // double-byte character straddles the cut.
    const size_t drop = BoundaryFrom(text, length, total - capacity, isLeadByte);
    std::memmove(text, text + drop, length - drop);
    length = static_cast<uint32_t>(length - drop);
  }
  if (addLength) std::memcpy(text + length, add, addLength);  // an empty add may be null
  length = static_cast<uint32_t>(length + addLength);
  text[length] = '\0';
  return length;
}

}  // namespace riverurov
