// Hand-made clip files for the tests: every field set explicitly, so broken files are easy to write.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cliptest {

inline void PutU32(std::string &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}
inline uint32_t GetU32(const std::string &in, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(in.at(at + i));
  return v;
}

struct RawRecord {
  uint32_t formatId = 0;
  std::string name;
  std::string data;
  // Overrides; by default each is what a writer would put there.
  int64_t nextRecord = -1;
  int64_t nameLength = -1;
  int64_t dataSize = -1;
  size_t gapAfter = 0;  // filler bytes after the record
};

struct RawFile {
  std::string magic = "TheClip!";
  std::vector<RawRecord> records;
  int64_t recordCount = -1;
  int64_t firstRecord = -1;
  size_t gapBeforeFirst = 0;

  std::string Bytes() const {
    std::string out = magic;
    PutU32(out, recordCount >= 0 ? uint32_t(recordCount) : uint32_t(records.size()));
    PutU32(out, firstRecord >= 0 ? uint32_t(firstRecord) : uint32_t(16 + gapBeforeFirst));
    out.append(gapBeforeFirst, '\xEE');
    for (const RawRecord &r : records) {
      const uint32_t at = uint32_t(out.size());
      const uint32_t end = at + 16 + uint32_t(r.name.size() + r.data.size());
      PutU32(out, r.nextRecord >= 0 ? uint32_t(r.nextRecord) : uint32_t(end + r.gapAfter));
      PutU32(out, r.formatId);
      PutU32(out, r.nameLength >= 0 ? uint32_t(r.nameLength) : uint32_t(r.name.size()));
      PutU32(out, r.dataSize >= 0 ? uint32_t(r.dataSize) : uint32_t(r.data.size()));
      out += r.name;
      out += r.data;
      out.append(r.gapAfter, '\xEE');
    }
    return out;
  }
};

}  // namespace cliptest
