// Reads a whole records file the way loading does, for the tables of the format tests.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "notes/RecordsFormat.h"

namespace recordstest {

enum class Outcome { Clean, Invalid, IoError };

struct Parsed {
  std::vector<std::string> records;
  Outcome outcome = Outcome::Clean;
  bool skipped = false, afterCtrlZ = false, unfinished = false;
  bool operator==(const Parsed &) const = default;
};

// bufferSize 0: the reader works on the bytes in place.
inline Parsed Parse(std::string_view bytes, size_t chunk = SIZE_MAX, size_t bufferSize = 64 * 1024,
                    bool errorAtEnd = false) {
  records::TSpanSource source(bytes, chunk, errorAtEnd);
  records::TRecordReader streamed(source, bufferSize ? bufferSize : 1);
  records::TRecordReader inPlace(bytes, errorAtEnd);
  records::TRecordReader &reader = bufferSize ? streamed : inPlace;
  Parsed parsed;
  std::string text;
  bool ioError = false;
  while (!reader.AtEnd()) {
    if (!records::ReadRecord(reader, text, ioError)) {
      parsed.outcome = ioError ? Outcome::IoError : Outcome::Invalid;
      break;
    }
    parsed.records.push_back(text);
  }
  parsed.skipped = reader.SkippedText();
  parsed.afterCtrlZ = reader.StoppedAtCtrlZ();
  parsed.unfinished = reader.UnfinishedRecord();
  return parsed;
}

inline std::string Write(const std::vector<std::string> &texts) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) records::AppendRecord(out, texts[i], static_cast<long>(i));
  return out;
}

}  // namespace recordstest
