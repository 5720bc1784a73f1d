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

// bufferSize 0: the reader works on the bytes in place and moves the texts down in them, as
// loading reads.
inline Parsed Parse(std::string_view bytes, size_t chunk = SIZE_MAX, size_t bufferSize = 64 * 1024,
                    bool errorAtEnd = false) {
  std::string whole(bytes);
  records::TSpanSource source(bytes, chunk, errorAtEnd);
  records::TRecordReader streamed(source, bufferSize ? bufferSize : 1);
  records::TRecordReader inPlace(whole, errorAtEnd);
  records::TRecordReader &reader = bufferSize ? streamed : inPlace;
  Parsed parsed;
  std::string text;
  size_t textsEnd = 0;
  bool ioError = false;
  while (!reader.AtEnd()) {
    const size_t start = textsEnd;
    if (bufferSize ? !records::ReadRecord(reader, text, ioError)
                   : !records::CompactNextRecord(reader, whole.data(), textsEnd, ioError)) {
      parsed.outcome = ioError ? Outcome::IoError : Outcome::Invalid;
      break;
    }
    parsed.records.push_back(bufferSize ? text : whole.substr(start, textsEnd - start));
  }
  // A record that failed left nothing behind.
  if (!bufferSize) {
    size_t total = 0;
    for (const std::string &r : parsed.records) total += r.size();
    if (total != textsEnd) parsed.records.push_back("<texts end at " + std::to_string(textsEnd) + ">");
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
