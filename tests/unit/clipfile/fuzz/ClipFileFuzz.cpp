// libFuzzer entry for the clip file reader core (built natively, by tools/fuzz.sh).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/ClipFileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<clipfile::ParsedRecord> records;
  const clipfile::ReadStatus status = clipfile::ParseClipBytes(data, size, records);
  if (status != clipfile::ReadStatus::Ok) {
    if (!records.empty()) abort();
    return 0;
  }
  uint64_t total = 0;
  for (const auto &r : records) {
    total += r.data.size();
    if (r.formatId != 0 && !clipfile::IsAcceptedStandardFormat(r.formatId)) abort();
  }
  if (records.size() > clipfile::MaxRecords || total > clipfile::MaxTotalData || total > size) abort();

  // What was read must write back to a file that reads the same.
  std::vector<clipfile::OutRecord> out;
  for (const auto &r : records)
    out.push_back({r.formatId, r.name.data(), uint32_t(r.formatId == 0 ? r.name.size() : 0),
                   r.data.data(), uint32_t(r.data.size())});
  std::string file;
  bool named = true;
  for (const auto &r : records) named = named && (r.formatId != 0 || !r.name.empty());
  if (!named) return 0;  // a name cut at its first NUL to nothing cannot be written back
  if (!clipfile::WriteClip(out.data(), out.size(), clipfile::AppendToString, &file)) abort();
  std::vector<clipfile::ParsedRecord> again;
  if (clipfile::ParseClipBytes(reinterpret_cast<const uint8_t *>(file.data()), file.size(), again) !=
          clipfile::ReadStatus::Ok ||
      again.size() != records.size())
    abort();
  for (size_t i = 0; i < again.size(); ++i)
    if (again[i].formatId != records[i].formatId || again[i].name != records[i].name ||
        again[i].data != records[i].data)
      abort();
  return 0;
}
