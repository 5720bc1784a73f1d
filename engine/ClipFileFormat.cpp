/*
 * Writes and reads the clip file layout: a FileHeader, then records each made of a RecordHead, an
 * optional name and the data. WriteClip streams through a caller's write callback. ParseClipFile
 * walks the records through a positioned-read callback and checks offsets, name lengths, formats
 * and the data total without reading any data, returning each record's data offset. ParseClipBytes
 * runs the same walk over a memory span and copies each record's data out.
 */
#include "engine/ClipFileFormat.h"

#include <cstring>

namespace clipfile {

// Only these ids may appear in a record with a nonzero FormatId; Parse refuses any other with
// RefusedFormat.
bool IsAcceptedStandardFormat(uint32_t formatId) {
  switch (formatId) {
    case 1:   // CF_TEXT
    case 8:   // CF_DIB
    case 12:  // CF_WAVE
    case 13:  // CF_UNICODETEXT
    case 14:  // CF_ENHMETAFILE
      return true;
    default:
      return false;
  }
}

// A size past UINT32_MAX comes back as 0, which WriteClip treats as failure, because record
// offsets are stored in 32 bits.
uint64_t ClipFileSize(const OutRecord *records, size_t count) {
  uint64_t size = sizeof(FileHeader);
  for (size_t i = 0; i < count; ++i)
    size += sizeof(RecordHead) + uint64_t(records[i].nameLength) + records[i].dataSize;
  return size > UINT32_MAX ? 0 : size;
}

bool WriteClip(const OutRecord *records, size_t count, WriteFn write, void *context) {
  // Every record is checked before the first write, so a refused list writes no bytes at all.
  if (count > UINT32_MAX || ClipFileSize(records, count) == 0) return false;
  for (size_t i = 0; i < count; ++i)
    if (records[i].nameLength > MaxNameLength || (records[i].nameLength && !records[i].name) ||
        (records[i].dataSize && !records[i].data))
      return false;

  // The header travels with the first record's head, each head with its name: two calls per
  // record, the data written straight from the caller's block.
  unsigned char buffer[sizeof(FileHeader) + sizeof(RecordHead) + MaxNameLength];
  FileHeader header{};
  memcpy(header.Magic, Magic, sizeof header.Magic);
  header.RecordCount = uint32_t(count);
  header.FirstRecord = sizeof(FileHeader);
  memcpy(buffer, &header, sizeof header);
  // The header is not written yet: pending counts the bytes waiting in buffer for the first
  // record's call.
  uint32_t pending = sizeof header;

  uint32_t offset = sizeof(FileHeader);
  for (size_t i = 0; i < count; ++i) {
    const OutRecord &r = records[i];
    RecordHead head{};
    // Points just past this record's head, name and data; it cannot wrap because ClipFileSize
    // already kept the whole file within 32 bits.
    head.NextRecord = offset + uint32_t(sizeof head) + r.nameLength + r.dataSize;
    head.FormatId = r.formatId;
    head.NameLength = r.nameLength;
    head.DataSize = r.dataSize;
    memcpy(buffer + pending, &head, sizeof head);
    pending += sizeof head;
    if (r.nameLength) memcpy(buffer + pending, r.name, r.nameLength);
    pending += r.nameLength;
    if (!write(context, buffer, pending)) return false;
    // After the first record, only its head and name travel in buffer.
    pending = 0;
    if (r.dataSize && !write(context, r.data, r.dataSize)) return false;
    offset = head.NextRecord;
  }
  // With zero records the header is still pending and goes out here on its own.
  return pending == 0 || write(context, buffer, pending);
}

const char *ReadStatusName(ReadStatus status) {
  switch (status) {
    case ReadStatus::Ok: return "Ok";
    case ReadStatus::ShortHeader: return "ShortHeader";
    case ReadStatus::BadMagic: return "BadMagic";
    case ReadStatus::TooManyRecords: return "TooManyRecords";
    case ReadStatus::BadRecordOffset: return "BadRecordOffset";
    case ReadStatus::Truncated: return "Truncated";
    case ReadStatus::BadNameLength: return "BadNameLength";
    case ReadStatus::RefusedFormat: return "RefusedFormat";
    case ReadStatus::TooMuchData: return "TooMuchData";
    case ReadStatus::ReadFailed: return "ReadFailed";
  }
  return "?";
}

namespace {

ReadStatus Parse(uint64_t fileSize, ReadAtFn readAt, void *context, std::vector<InRecord> &records) {
  if (fileSize < sizeof(FileHeader)) return ReadStatus::ShortHeader;
  FileHeader header;
  if (!readAt(context, 0, &header, sizeof header)) return ReadStatus::ReadFailed;
  if (memcmp(header.Magic, Magic, sizeof header.Magic) != 0) return ReadStatus::BadMagic;
  // The reserve is bounded by MaxRecords, so a forged count cannot ask for a huge allocation.
  if (header.RecordCount > MaxRecords) return ReadStatus::TooManyRecords;
  records.reserve(header.RecordCount);

  // All arithmetic in 64 bits: the fields are 32-bit and their sums must not wrap.
  uint64_t offset = header.FirstRecord;
  uint64_t earliest = sizeof(FileHeader);  // a record may not start before this
  uint64_t total = 0;
  char name[MaxNameLength + 1];
  for (uint32_t i = 0; i < header.RecordCount; ++i) {
    // A NextRecord pointing back into an earlier record or the header is refused.
    if (offset < earliest) return ReadStatus::BadRecordOffset;
    if (offset + sizeof(RecordHead) > fileSize) return ReadStatus::Truncated;
    RecordHead head;
    if (!readAt(context, offset, &head, sizeof head)) return ReadStatus::ReadFailed;

    if (head.FormatId == 0) {
      // A named record needs a name of 1 to MaxNameLength bytes; a standard one may still carry a
      // name of up to MaxNameLength.
      if (head.NameLength < 1 || head.NameLength > MaxNameLength) return ReadStatus::BadNameLength;
    } else {
      if (!IsAcceptedStandardFormat(head.FormatId)) return ReadStatus::RefusedFormat;
      if (head.NameLength > MaxNameLength) return ReadStatus::BadNameLength;
    }
    // Written as a subtraction: total never exceeds MaxTotalData, so the right side cannot wrap,
    // while total + DataSize could.
    if (head.DataSize > MaxTotalData - total) return ReadStatus::TooMuchData;
    total += head.DataSize;
    const uint64_t dataOffset = offset + sizeof(RecordHead) + head.NameLength;
    const uint64_t end = dataOffset + head.DataSize;
    if (end > fileSize) return ReadStatus::Truncated;

    InRecord record;
    record.formatId = head.FormatId;
    record.dataSize = head.DataSize;
    record.dataOffset = dataOffset;
    if (head.FormatId == 0) {
      // The name buffer has one byte more than MaxNameLength for the terminator set below.
      if (!readAt(context, offset + sizeof(RecordHead), name, head.NameLength))
        return ReadStatus::ReadFailed;
      name[head.NameLength] = '\0';
      record.name = name;  // up to the first NUL, as the system would take it
    }
    records.push_back(std::move(record));
    // Only the records' own bytes are excluded: gaps are allowed, going back is not, so the
    // walk always moves forward and ends.
    earliest = end;
    // The next offset is only checked at the top of the following pass, against earliest and
    // fileSize.
    offset = head.NextRecord;
  }
  return ReadStatus::Ok;
}

}  // namespace

ReadStatus ParseClipFile(uint64_t fileSize, ReadAtFn readAt, void *context,
                         std::vector<InRecord> &records) {
  records.clear();
  const ReadStatus status = Parse(fileSize, readAt, context, records);
  // A failed parse never leaves a partial record list to the caller.
  if (status != ReadStatus::Ok) records.clear();
  return status;
}

bool ReadFromSpan(void *context, uint64_t offset, void *buffer, uint32_t count) {
  const ByteSpan &span = *static_cast<const ByteSpan *>(context);
  // Checking offset first keeps span.size - offset from wrapping.
  if (offset > span.size || count > span.size - offset) return false;
  if (count) memcpy(buffer, span.data + offset, count);
  return true;
}

bool AppendToString(void *context, const void *bytes, uint32_t count) {
  static_cast<std::string *>(context)->append(static_cast<const char *>(bytes), count);
  return true;
}

ReadStatus ParseClipBytes(const uint8_t *data, size_t size, std::vector<ParsedRecord> &out) {
  out.clear();
  ByteSpan span{data, size};
  std::vector<InRecord> records;
  ReadStatus status = ParseClipFile(size, ReadFromSpan, &span, records);
  if (status != ReadStatus::Ok) return status;
  for (const InRecord &r : records) {
    ParsedRecord p;
    p.formatId = r.formatId;
    p.name = r.name;
    p.data.resize(r.dataSize);
    // Parse already checked each record's end against the span size, so this reads within bounds.
    if (!ReadFromSpan(&span, r.dataOffset, p.data.data(), r.dataSize)) {
      out.clear();
      return ReadStatus::ReadFailed;
    }
    out.push_back(std::move(p));
  }
  return ReadStatus::Ok;
}

}  // namespace clipfile
