#include "engine/ClipFile.h"

#include <windows.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "settings/props.h"
#include "common/SharedBrickBlocks.h"
#include "common/files.h"
#include "engine/ClipFileFormat.h"

namespace {

// The system's name for a registered format; empty for standard formats.
std::string SystemFormatName(uint32_t format) {
  char name[FormatNameBufferSize];
  const int length = GetClipboardFormatNameA(format, name, sizeof name);
  return length > 0 ? std::string(name, size_t(length)) : std::string();
}

bool WriteToHandle(void *context, const void *bytes, uint32_t count) {
  DWORD done = 0;
  return WriteFile(static_cast<HANDLE>(context), bytes, count, &done, nullptr) && done == count;
}

// Every read is positioned and must deliver all its bytes: a file shorter than it claims fails
// instead of leaving stale bytes in a block.
bool ReadFromHandle(void *context, uint64_t offset, void *buffer, uint32_t count) {
  HANDLE file = static_cast<HANDLE>(context);
  LARGE_INTEGER to;
  to.QuadPart = LONGLONG(offset);
  if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) return false;
  DWORD done = 0;
  return ReadFile(file, buffer, count, &done, nullptr) && done == count;
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() {
    if (ok()) CloseHandle(h_);
  }
  FileHandle(const FileHandle &) = delete;
  FileHandle &operator=(const FileHandle &) = delete;
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// The clipboard id a record stands for, or 0 when the record adds nothing (a name the system does
// not register). False when the id is not one whose data is a memory block: "#2" registers as
// the integer atom 2, which is CF_BITMAP.
bool ResolveFormat(const clipfile::InRecord &record, uint32_t &format) {
  if (record.formatId != 0) {
    format = record.formatId;  // the parser admits only the standard formats we write
    return true;
  }
  format = record.name.empty() ? 0 : RegisterClipboardFormatA(record.name.c_str());
  return format == 0 || (format >= 0xC000 && format <= 0xFFFF);
}

}  // namespace

bool SaveClipFile(const TMultyClip &clip, const char *path) {
  if (!path) return false;
  std::vector<std::string> names;
  names.reserve(clip.BrickCount);
  std::vector<clipfile::OutRecord> records;
  for (const TClipData *brick = clip.FirstBrick; brick; brick = brick->Next) {
    if (!IsSignificantFormat(brick->Format, brick->FormatName)) continue;
    clipfile::OutRecord record;
    std::string name = SystemFormatName(brick->Format);
    if (!name.empty()) {
      names.push_back(brick->FormatName.empty() ? std::move(name) : brick->FormatName);
      record.formatId = 0;
      record.name = names.back().data();
      record.nameLength = uint32_t(names.back().size());
    } else {
      record.formatId = brick->Format;
    }
    record.data = brick->Data;
    record.dataSize = brick->Size;
    records.push_back(record);
  }

  FileHandle file(OpenFile(path, false));
  if (!file.ok()) return false;
  if (!clipfile::WriteClip(records.data(), records.size(), WriteToHandle, file.get())) return false;
  // Cut off what a longer file that was here before still holds after the new records.
  return SetEndOfFile(file.get()) != FALSE;
}

namespace {

bool ReadInto(TMultyClip &clip, const char *path) {
  if (!path) return false;
  FileHandle file(OpenFile(path, true));
  if (!file.ok()) return false;
  ResetClip(clip);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.get(), &size)) return false;

  // The whole file is checked from its heads before anything is allocated.
  std::vector<clipfile::InRecord> records;
  if (clipfile::ParseClipFile(uint64_t(size.QuadPart), ReadFromHandle, file.get(), records) !=
      clipfile::ReadStatus::Ok)
    return false;
  std::vector<uint32_t> formats(records.size());
  for (size_t i = 0; i < records.size(); ++i)
    if (!ResolveFormat(records[i], formats[i])) return false;

  for (size_t i = 0; i < records.size(); ++i) {
    const clipfile::InRecord &record = records[i];
    if (record.dataSize == 0 || formats[i] == 0) continue;
    // Straight into the brick's own block: no temporary copy of up to 8 MiB.
    void *block = sharedbricks::AllocBrickBlock(record.dataSize);
    if (!block || !ReadFromHandle(file.get(), record.dataOffset, block, record.dataSize)) {
      sharedbricks::FreeBrickBlock(block);
      ResetClip(clip);
      return false;
    }
    if (!AdoptBrick(clip, formats[i], record.formatId == 0 ? record.name.c_str() : nullptr, block,
                    record.dataSize)) {
      ResetClip(clip);
      return false;
    }
  }
  ComputeKinds(clip);
  return true;
}

}  // namespace

bool ReadClipFile(TMultyClip &clip, const char *path) {
  // A load that runs out of memory is a failed load, never part of a clip.
  try {
    if (ReadInto(clip, path)) return true;
  } catch (...) {
  }
  ResetClip(clip);
  return false;
}

bool QualifiesForSave(const TMultyClip &clip) {
  if (clip.BrickCount == 0) return false;
  // A clip of private formats only would be saved as an empty file and come back as an empty clip.
  bool significant = false;
  for (const TClipData *brick = clip.FirstBrick; brick && !significant; brick = brick->Next)
    significant = IsSignificantFormat(brick->Format, brick->FormatName);
  if (!significant) return false;
  if (!LimitClipsSizeOnSave) return true;
  return int64_t(clip.TotalSize) <= int64_t(SaveClipsMaxSize) * 1048576;
}

void TakeClip(TMultyClip &to, TMultyClip &from) {
  if (&to == &from) return;
  ResetClip(to);
  to.Reserved = from.Reserved;
  to.Flags = from.Flags;
  to.BrickCount = from.BrickCount;
  to.FirstBrick = from.FirstBrick;
  to.TextLength = from.TextLength;
  to.TotalSize = from.TotalSize;
  to.Kinds = from.Kinds;
  to.Text = std::move(from.Text);
  to.SpacesOnly = from.SpacesOnly;
  to.Checksum = from.Checksum;
  from.FirstBrick = nullptr;  // the bricks belong to `to` now
  ResetClip(from);
}

std::string StackFileName(const std::string &folder, uint32_t position) {
  char name[32];
  snprintf(name, sizeof name, "%08X.TheClip", position);
  return folder + "\\" + name;
}
