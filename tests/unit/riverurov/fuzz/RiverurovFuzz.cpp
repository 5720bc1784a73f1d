// libFuzzer target for Riverurov's byte rules over what a hostile process may leave in the shared
// mapping: the collected text's length and bytes, a preview record, a clip info record, chunk
// marks and the brick request size. Built natively by tools/fuzz.sh.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/QLProtocol.h"
#include "riverurov/RiverurovLogic.h"

using namespace riverurov;

namespace {

uint32_t Take32(const uint8_t *&p, size_t &n) {
  uint32_t v = 0;
  const size_t k = n < 4 ? n : 4;
  std::memcpy(&v, p, k);
  p += k;
  n -= k;
  return v;
}

bool Lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const uint8_t *p = data + 1;
  size_t n = size - 1;

  switch (selector % 4) {
    case 0: {
      // The text area as the mapping holds it: any length field, any bytes, no NUL promised.
      const uint32_t capacity = 1 + Take32(p, n) % 4096;
      const uint32_t length = Take32(p, n);
      std::vector<char> text(capacity + 1);
      const size_t kept = n / 2 < capacity + 1 ? n / 2 : capacity + 1;
      std::memcpy(text.data(), p, kept);
      const std::vector<char> add(p + kept, p + n);  // exact size: a read past it is caught
      const uint32_t result = AppendCollected(text.data(), length, add.data(), add.size(), capacity,
                                              selector & 4 ? &Lead : nullptr);
      if (result > capacity || text[result] != '\0') __builtin_trap();
      break;
    }
    case 1: {
      std::vector<uint8_t> record(PreviewRecordSize, 0);
      std::memcpy(record.data(), p, n < record.size() ? n : record.size());
      const size_t answer = PreviewAnswerBytes(record.data());
      if (answer < 32 || answer > PreviewRecordSize) __builtin_trap();
      std::vector<uint8_t> dest(PreviewRecordSize);
      CopyPreviewAnswer(record.data(), dest.data());
      if (PreviewWritten(record.data()) != PreviewWritten(record.data())) __builtin_trap();
      break;
    }
    case 2: {
      std::vector<uint8_t> record(ClipInfoRecordSize, 0);
      std::memcpy(record.data(), p, n < record.size() ? n : record.size());
      const bool before = ClipInfoWritten(record.data());
      MarkClipInfo(record.data());
      if (ClipInfoWritten(record.data())) __builtin_trap();
      (void)before;
      break;
    }
    default: {
      const uint32_t claimed = Take32(p, n);
      const uint32_t capacity = selector & 4 ? BrickDataBufferSize : 65536;
      const uint32_t request = BrickRequestSize(claimed, capacity);
      if (request > capacity || request < (capacity < 65536 ? capacity : 65536)) __builtin_trap();
      if (n == 0) break;
      std::vector<uint8_t> chunk(n);
      const uint8_t pattern = static_cast<uint8_t>(claimed);
      MarkChunk(chunk.data(), chunk.size(), pattern);
      if (!ChunkStillMarked(chunk.data(), chunk.size(), pattern)) __builtin_trap();
      break;
    }
  }
  return 0;
}
