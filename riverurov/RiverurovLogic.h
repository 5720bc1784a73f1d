// Byte-level rules of Riverurov that need no window: how a request's answer is recognised in
// the shared buffers, what of it a viewer may see, and how the collected text stays bounded.
#pragma once
#include <cstddef>
#include <cstdint>

namespace riverurov {

// Clip info record: the header gets values no owner writes and byte 12308 (always 0 in a
// record) gets a non-zero marker; the text area is cleared so no earlier text can leak.
void MarkClipInfo(uint8_t *record);
bool ClipInfoWritten(const uint8_t *record);

// Preview record: facts 0..31 (which the owner always writes for a picture) get the marker, the
// bitmap header is cleared, so a picture too large for the record leaves a zero header.
void MarkPreview(uint8_t *record);
bool PreviewWritten(const uint8_t *record);
// Bytes of a written preview record that hold the owner's answer: 32 facts, plus header and
// pixel rows when the header describes a 24-bit picture that fits.
size_t PreviewAnswerBytes(const uint8_t *record);
// Copies a written record's answer into dest (262216 bytes) and zeroes everything else,
// including the reserved field the owner does not write.
void CopyPreviewAnswer(const uint8_t *record, uint8_t *dest);

// Brick chunks: up to 8 bytes at either end of the chunk carry the pattern. The owner writes
// all of the chunk or nothing, so one changed byte proves it wrote; when none changed, asking
// again with the complement settles whether the data merely equals the pattern.
void MarkChunk(uint8_t *chunk, size_t count, uint8_t pattern);
bool ChunkStillMarked(const uint8_t *chunk, size_t count, uint8_t pattern);

// Bytes a viewer asks for per brick request, from the size the mapping's header claims: clamped
// to the buffer this library was built with (`capacity`) and to at least 64 KiB, since a
// scribbled small value would cost millions of requests.
uint32_t BrickRequestSize(uint32_t claimed, uint32_t capacity);

// Appends add to text (length bytes, NUL-terminated within capacity + 1 bytes). When the result
// would not fit, the oldest text gives way, whole characters at a time (isLeadByte tells the
// first bytes of double-byte characters). Returns the new length.
using LeadBytePredicate = bool (*)(unsigned char);
uint32_t AppendCollected(char *text, uint32_t length, const char *add, size_t addLength,
                         uint32_t capacity, LeadBytePredicate isLeadByte = nullptr);

}  // namespace riverurov
