// The clip file's byte layout and a reader/writer core over plain callbacks.
// No windows.h here: the same code builds natively for fuzzing (tests/unit/clipfile/fuzz).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace clipfile {

#pragma pack(push, 1)
// At offset 0 of every clip file.
struct FileHeader {
  char Magic[8];         // "TheClip!", no terminator
  uint32_t RecordCount;  // format records that follow
  uint32_t FirstRecord;  // file offset of the first record (16 when we write)
};
// One per format; the name (NameLength bytes) and then the data (DataSize bytes) follow it.
struct RecordHead {
  uint32_t NextRecord;  // file offset just past this record (or further on)
  uint32_t FormatId;    // standard format number, or 0 for a registered format named after the head
  uint32_t NameLength;  // without terminator; 0 for a standard format
  uint32_t DataSize;
};
#pragma pack(pop)

static_assert(sizeof(FileHeader) == 16);
static_assert(offsetof(FileHeader, Magic) == 0);
static_assert(offsetof(FileHeader, RecordCount) == 8);
static_assert(offsetof(FileHeader, FirstRecord) == 12);
static_assert(sizeof(RecordHead) == 16);
static_assert(offsetof(RecordHead, NextRecord) == 0);
static_assert(offsetof(RecordHead, FormatId) == 4);
static_assert(offsetof(RecordHead, NameLength) == 8);
static_assert(offsetof(RecordHead, DataSize) == 12);

inline constexpr char Magic[8] = {'T', 'h', 'e', 'C', 'l', 'i', 'p', '!'};
// What one clip can hold: a file that declares more is refused before anything is allocated.
inline constexpr uint32_t MaxRecords = 128;
inline constexpr uint32_t MaxTotalData = 8u * 1048576u;
// A format name is read into a 1024-byte buffer.
inline constexpr uint32_t MaxNameLength = 1023;

// The standard formats this program writes by number. Any other number may be a format whose
// clipboard data is a GDI handle (CF_BITMAP, CF_PALETTE, CF_METAFILEPICT, the private and GDI
// object ranges), so handing file bytes over as a memory block under it would be unsafe.
bool IsAcceptedStandardFormat(uint32_t formatId);

// ---- Writing -------------------------------------------------------------------------------

struct OutRecord {
  uint32_t formatId = 0;        // 0: registered format, name given
  const char *name = nullptr;   // nameLength bytes, no terminator needed
  uint32_t nameLength = 0;
  const void *data = nullptr;   // dataSize bytes
  uint32_t dataSize = 0;
};

// Writes `count` bytes at the current end of the output; true when all were written.
using WriteFn = bool (*)(void *context, const void *bytes, uint32_t count);

// Size of the file that WriteClip produces for these records (0 when it would not fit 32 bits).
uint64_t ClipFileSize(const OutRecord *records, size_t count);
// Writes the header and the records in the given order, from offset 0, in as few calls as the
// layout allows (head and name together, data straight from the caller's block). False at the
// first failed write, or when a name is longer than MaxNameLength or the file would not fit in
// 32-bit offsets.
bool WriteClip(const OutRecord *records, size_t count, WriteFn write, void *context);

// ---- Reading -------------------------------------------------------------------------------

// Reads exactly `count` bytes at `offset`; false when it cannot (including a short read).
using ReadAtFn = bool (*)(void *context, uint64_t offset, void *buffer, uint32_t count);

enum class ReadStatus {
  Ok,
  ShortHeader,      // fewer than 16 bytes
  BadMagic,
  TooManyRecords,   // RecordCount above MaxRecords
  BadRecordOffset,  // FirstRecord/NextRecord inside the header, backwards, or overlapping
  Truncated,        // a record ends past the end of the file
  BadNameLength,    // registered format with NameLength 0 or above MaxNameLength
  RefusedFormat,    // a format number this program never writes
  TooMuchData,      // the records' data add up to more than MaxTotalData
  ReadFailed,       // the source could not deliver bytes inside its size
};
const char *ReadStatusName(ReadStatus status);

struct InRecord {
  uint32_t formatId = 0;    // as in the file: 0 for a registered format
  std::string name;         // the registered name up to its first NUL; empty for standard formats
  uint32_t dataSize = 0;
  uint64_t dataOffset = 0;  // where the data starts in the file
};

// Validates the whole file from its heads alone, before any data is read or allocated: magic,
// record count, every record's place inside the file (NextRecord may leave gaps but never point
// backwards), names and formats, and the total data size. On Ok `records` holds every record in
// file order (records with DataSize 0 included); on failure it is left empty.
ReadStatus ParseClipFile(uint64_t fileSize, ReadAtFn readAt, void *context,
                         std::vector<InRecord> &records);

// A source over bytes in memory, for tests and the fuzzer.
struct ByteSpan {
  const uint8_t *data = nullptr;
  size_t size = 0;
};
bool ReadFromSpan(void *context, uint64_t offset, void *buffer, uint32_t count);
// Appends to a std::string held in context.
bool AppendToString(void *context, const void *bytes, uint32_t count);

// Convenience over memory: parse, and copy every record's data out.
struct ParsedRecord {
  uint32_t formatId = 0;
  std::string name;
  std::string data;
};
ReadStatus ParseClipBytes(const uint8_t *data, size_t size, std::vector<ParsedRecord> &out);

}  // namespace clipfile
