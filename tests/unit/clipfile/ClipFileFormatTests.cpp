// The byte format core, over memory: layout, validation of hostile files, and round trips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ClipFileFormat.h"
#include "tests/unit/clipfile/ClipFileBytes.h"

using namespace clipfile;
using cliptest::GetU32;
using cliptest::RawFile;
using cliptest::RawRecord;

namespace {

// Passes the string's bytes and length to ParseClipBytes, which reads the clip from memory.
ReadStatus Parse(const std::string &bytes, std::vector<ParsedRecord> &out) {
  return ParseClipBytes(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), out);
}
ReadStatus Parse(const std::string &bytes) {
  std::vector<ParsedRecord> out;
  return Parse(bytes, out);
}

// The AppendToString sink appends each piece to out; if WriteClip fails, the test is marked failed
// but whatever was appended is still returned.
std::string Write(const std::vector<OutRecord> &records) {
  std::string out;
  EXPECT_TRUE(WriteClip(records.data(), records.size(), AppendToString, &out));
  return out;
}

// A predefined format: its id and no name.
OutRecord Standard(uint32_t id, const std::string &data) {
  return OutRecord{id, nullptr, 0, data.data(), uint32_t(data.size())};
}
// A registered format: id 0 and its name, written without a terminator.
OutRecord Named(const std::string &name, const std::string &data) {
  return OutRecord{0, name.data(), uint32_t(name.size()), data.data(), uint32_t(data.size())};
}

// The base for the read tests: CF_TEXT with 6 bytes including the NUL, id 13 with 12 bytes, and a
// registered format named "HTML Format" (11 bytes) with 12 data bytes.
RawFile ValidThreeRecords() {
  RawFile f;
  f.records.push_back({1, "", std::string("hello\0", 6)});
  f.records.push_back({13, "", std::string("h\0e\0l\0l\0o\0\0\0", 12)});
  f.records.push_back({0, "HTML Format", "<b>hello</b>"});
  return f;
}

}  // namespace

TEST(ClipFileWrite, ThreeRecordsAreLaidOutByteForByte) {
  const std::string text("abc\0", 4), unicode("a\0b\0\0\0", 6), html = "<i>x</i>";
  const std::string name = "HTML Format";
  const std::string file = Write({Standard(1, text), Standard(13, unicode), Named(name, html)});

  // The 16-byte header, then for each record a 16-byte head, its name and its data: 16 + 20 + 22 +
  // 35 = 93.
  ASSERT_EQ(file.size(), 16u + (16 + 4) + (16 + 6) + (16 + 11 + 8));
  EXPECT_EQ(file.substr(0, 8), "TheClip!");
  EXPECT_EQ(GetU32(file, 8), 3u);
  EXPECT_EQ(GetU32(file, 12), 16u);
  // Record 0 at 16: CF_TEXT, no name.
  EXPECT_EQ(GetU32(file, 16), 36u);
  EXPECT_EQ(GetU32(file, 20), 1u);
  EXPECT_EQ(GetU32(file, 24), 0u);
  EXPECT_EQ(GetU32(file, 28), 4u);
  EXPECT_EQ(file.substr(32, 4), text);
  // Record 1 at 36: CF_UNICODETEXT.
  EXPECT_EQ(GetU32(file, 36), 58u);
  EXPECT_EQ(GetU32(file, 40), 13u);
  EXPECT_EQ(GetU32(file, 44), 0u);
  EXPECT_EQ(GetU32(file, 48), 6u);
  EXPECT_EQ(file.substr(52, 6), unicode);
  // Record 2 at 58: registered, id 0, name without terminator, then data.
  EXPECT_EQ(GetU32(file, 58), 58u + 16 + 11 + 8);
  EXPECT_EQ(GetU32(file, 62), 0u);
  EXPECT_EQ(GetU32(file, 66), 11u);
  EXPECT_EQ(GetU32(file, 70), 8u);
  EXPECT_EQ(file.substr(74, 11), name);
  EXPECT_EQ(file.substr(85, 8), html);

  std::vector<ParsedRecord> parsed;
  ASSERT_EQ(Parse(file, parsed), ReadStatus::Ok);
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[0].formatId, 1u);
  EXPECT_EQ(parsed[0].data, text);
  EXPECT_EQ(parsed[1].formatId, 13u);
  EXPECT_EQ(parsed[2].formatId, 0u);
  EXPECT_EQ(parsed[2].name, name);
  EXPECT_EQ(parsed[2].data, html);
}

TEST(ClipFileWrite, EmptyClipIsHeaderOnlyAndEmptyDataHasNoBytes) {
  const std::string empty = Write({});
  ASSERT_EQ(empty.size(), 16u);
  EXPECT_EQ(GetU32(empty, 8), 0u);
  std::vector<ParsedRecord> parsed;
  EXPECT_EQ(Parse(empty, parsed), ReadStatus::Ok);
  EXPECT_TRUE(parsed.empty());

  // Empty data adds no bytes: 16 for the header plus 16 for the head gives 32, and NextRecord is
  // 32, the end of the file.
  const std::string zero = Write({Standard(1, "")});
  ASSERT_EQ(zero.size(), 32u);
  EXPECT_EQ(GetU32(zero, 16), 32u);
  ASSERT_EQ(Parse(zero, parsed), ReadStatus::Ok);
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_TRUE(parsed[0].data.empty());
}

TEST(ClipFileWrite, StopsAtTheFirstFailedWriteAndRefusesOverlongNames) {
  struct Counter {
    int calls = 0;
    int failAt = 0;
  };
  // Counts calls and fails the call whose number equals failAt; a failAt of 99 is never reached.
  auto write = [](void *c, const void *, uint32_t) {
    Counter &counter = *static_cast<Counter *>(c);
    return ++counter.calls != counter.failAt;
  };
  const std::string a = "aaaa", b = "bbbb";
  const std::vector<OutRecord> records = {Standard(1, a), Standard(13, b)};
  // Header+head, data, head, data.
  for (int failAt = 1; failAt <= 4; ++failAt) {
    Counter counter{0, failAt};
    EXPECT_FALSE(WriteClip(records.data(), records.size(), write, &counter)) << failAt;
    EXPECT_EQ(counter.calls, failAt);
  }
  Counter ok{0, 99};
  EXPECT_TRUE(WriteClip(records.data(), records.size(), write, &ok));
  EXPECT_EQ(ok.calls, 4);

  const std::string longName(MaxNameLength + 1, 'N');
  const std::vector<OutRecord> bad = {Named(longName, a)};
  std::string out;
  // The overlong name is refused before anything is written, so out stays empty.
  EXPECT_FALSE(WriteClip(bad.data(), bad.size(), AppendToString, &out));
  EXPECT_TRUE(out.empty());
}

TEST(ClipFileRead, MagicIsComparedInEveryByteAndInCase) {
  EXPECT_EQ(Parse(ValidThreeRecords().Bytes()), ReadStatus::Ok);
  // Flipping the low bit of each of the 8 magic bytes in turn must always give BadMagic.
  for (size_t i = 0; i < 8; ++i) {
    RawFile f = ValidThreeRecords();
    f.magic[i] ^= 0x01;
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::BadMagic) << "byte " << i;
  }
  for (const char *magic : {"theclip!", "THECLIP!", "TheClip?", "TheClip\0", "Theclip!"}) {
    RawFile f = ValidThreeRecords();
    f.magic = std::string(magic, 8);
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::BadMagic) << magic;
  }
  // The header is 16 bytes, so the magic alone, or nothing at all, is ShortHeader rather than
  // BadMagic.
  EXPECT_EQ(Parse(std::string("TheClip!", 8)), ReadStatus::ShortHeader);
  EXPECT_EQ(Parse(""), ReadStatus::ShortHeader);
}

TEST(ClipFileRead, NameLengthOfRegisteredFormatsMustBeOneTo1023) {
  struct Case {
    int64_t nameLength;
    size_t nameBytes;
    ReadStatus expected;
  } cases[] = {
      {0, 0, ReadStatus::BadNameLength},
      {1, 1, ReadStatus::Ok},
      {1023, 1023, ReadStatus::Ok},
      {1024, 1024, ReadStatus::BadNameLength},
      {0xFFFFFFFF, 4, ReadStatus::BadNameLength},
  };
  // A record with id 0 gets the given name bytes and declared length; the 0xFFFFFFFF case declares
  // far more than the 4 name bytes present.
  for (const Case &c : cases) {
    RawFile f;
    f.records.push_back({0, std::string(c.nameBytes, 'R'), "data"});
    f.records.back().nameLength = c.nameLength;
    std::vector<ParsedRecord> parsed;
    EXPECT_EQ(Parse(f.Bytes(), parsed), c.expected) << c.nameLength;
    if (c.expected == ReadStatus::Ok) {
      ASSERT_EQ(parsed.size(), 1u);
      EXPECT_EQ(parsed[0].name, std::string(c.nameBytes, 'R'));
      EXPECT_EQ(parsed[0].data, "data");
    }
  }
}

TEST(ClipFileRead, NameIsTakenUpToItsFirstNul) {
  RawFile f;
  // 9 name bytes are declared; the name ends at the first NUL, but the data is still read after
  // all 9 bytes.
  f.records.push_back({0, std::string("Rich\0junk", 9), "x"});
  std::vector<ParsedRecord> parsed;
  ASSERT_EQ(Parse(f.Bytes(), parsed), ReadStatus::Ok);
  EXPECT_EQ(parsed[0].name, "Rich");
  EXPECT_EQ(parsed[0].data, "x");
}

TEST(ClipFileRead, OnlyTheStandardFormatsWeWriteAreAccepted) {
  for (uint32_t id : {1u, 8u, 12u, 13u, 14u}) {
    RawFile f;
    f.records.push_back({id, "", "data"});
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::Ok) << id;
  }
  // GDI handles, owner display, private and GDI object ranges, later additions, registered ids.
  for (uint32_t id : {2u, 3u, 7u, 9u, 15u, 16u, 17u, 0x80u, 0x81u, 0x82u, 0x83u, 0x8Eu, 0x200u,
                      0x2FFu, 0x300u, 0x3FFu, 0xC000u, 0xC123u, 0xFFFFFFFFu}) {
    // A valid first record is placed first, so the refusal must come from the second record's id.
    RawFile f;
    f.records.push_back({1, "", "ok"});
    f.records.push_back({id, "", "data"});
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::RefusedFormat) << std::hex << id;
  }
}

TEST(ClipFileRead, DeclarationsBeyondWhatAClipHoldsAreRefused) {
  {
    RawFile f;
    // 128 records parse; a 129th gives TooManyRecords.
    for (int i = 0; i < 128; ++i) f.records.push_back({1, "", "x"});
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::Ok);
    f.records.push_back({1, "", "x"});
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::TooManyRecords);
  }
  {
    RawFile f;  // a huge count in a tiny file
    // With no records at all, the huge count is refused as TooManyRecords rather than Truncated,
    // so the count is checked before records are read.
    f.recordCount = 0xFFFFFFFF;
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::TooManyRecords);
  }
  {
    RawFile f;  // one record claiming 4 GiB
    f.records.push_back({8, "", "tiny"});
    f.records.back().dataSize = 0xFFFFFFFF;
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::TooMuchData);
  }
  {
    RawFile f;  // two records whose sizes wrap around 2^32 together
    f.records.push_back({8, "", ""});
    f.records.back().dataSize = 0x80000000;
    // Record 0 has empty data, so 32 is where record 1 begins; 0x80000000 + 0x80000000 is 2^32,
    // which wraps to 0 in 32 bits, yet the total must still be refused.
    f.records.back().nextRecord = 32;
    f.records.push_back({1, "", ""});
    f.records.back().dataSize = 0x80000000;
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::TooMuchData);
  }
  {
    // Exactly 8 MiB in all is fine; one byte more is not.
    RawFile f;
    // MaxTotalData - 10 + 10 is exactly MaxTotalData.
    f.records.push_back({8, "", std::string(MaxTotalData - 10, 'p')});
    f.records.push_back({1, "", std::string(10, 't')});
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::Ok);
    f.records.back().data += 'u';
    EXPECT_EQ(Parse(f.Bytes()), ReadStatus::TooMuchData);
  }
}

TEST(ClipFileRead, EveryTruncationOfAValidFileFails) {
  const std::string full = ValidThreeRecords().Bytes();
  ASSERT_EQ(Parse(full), ReadStatus::Ok);
  // Each shorter prefix must fail; a prefix shorter than 16 bytes may fail on its header, while
  // from 16 bytes on the failure must be Truncated.
  for (size_t len = 0; len < full.size(); ++len) {
    const ReadStatus status = Parse(full.substr(0, len));
    EXPECT_NE(status, ReadStatus::Ok) << len;
    if (len >= 16) {
      EXPECT_EQ(status, ReadStatus::Truncated) << len;
    }
  }
}

TEST(ClipFileRead, RecordOffsetsMayLeaveGapsButNeverGoBackOrLeaveTheFile) {
  {
    RawFile f = ValidThreeRecords();
    // 5 filler bytes before the first record and 3 and 100 after the first two; the parser must
    // follow the offsets across all of them.
    f.gapBeforeFirst = 5;
    f.records[0].gapAfter = 3;
    f.records[1].gapAfter = 100;
    std::vector<ParsedRecord> parsed;
    ASSERT_EQ(Parse(f.Bytes(), parsed), ReadStatus::Ok);
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[2].name, "HTML Format");
    EXPECT_EQ(parsed[2].data, "<b>hello</b>");
  }
  struct Case {
    const char *what;
    int64_t firstRecord;
    int64_t nextOfRecord0;
    ReadStatus expected;
  } cases[] = {
      {"first record inside the header", 8, -1, ReadStatus::BadRecordOffset},
      {"first record at 0", 0, -1, ReadStatus::BadRecordOffset},
      {"first record past the end", 100000, -1, ReadStatus::Truncated},
      {"next points to itself", -1, 16, ReadStatus::BadRecordOffset},
      {"next points into its own data", -1, 33, ReadStatus::BadRecordOffset},
      {"next points back to the header", -1, 0, ReadStatus::BadRecordOffset},
      {"next points past the end", -1, 0x7FFFFFFF, ReadStatus::Truncated},
      {"next at the very end", -1, 0xFFFFFFFF, ReadStatus::Truncated},
  };
  for (const Case &c : cases) {
    RawFile f = ValidThreeRecords();
    f.firstRecord = c.firstRecord;
    f.records[0].nextRecord = c.nextOfRecord0;
    EXPECT_EQ(Parse(f.Bytes()), c.expected) << c.what;
  }
  // A loop between two records: record 1 points back at record 0.
  RawFile loop = ValidThreeRecords();
  // Record 1 points back at 16, so following it would repeat the records without end.
  loop.records[1].nextRecord = 16;
  EXPECT_EQ(Parse(loop.Bytes()), ReadStatus::BadRecordOffset);
  // The last record's NextRecord is never followed.
  RawFile last = ValidThreeRecords();
  // NextRecord of the last record is never followed, so even 0 there still parses.
  last.records[2].nextRecord = 0;
  EXPECT_EQ(Parse(last.Bytes()), ReadStatus::Ok);
}

TEST(ClipFileRead, AFailingSourceFailsTheParse) {
  const std::string full = ValidThreeRecords().Bytes();
  // The source claims the full size but cannot deliver its last bytes.
  struct Short {
    ByteSpan span;
    uint64_t limit;
  };
  // Refuses any read that would end past s.limit, and otherwise reads from the span.
  auto read = [](void *c, uint64_t offset, void *buffer, uint32_t count) {
    const Short &s = *static_cast<const Short *>(c);
    if (offset + count > s.limit) return false;
    return ReadFromSpan(const_cast<ByteSpan *>(&s.span), offset, buffer, count);
  };
  // The source claims the full 105 bytes but fails any read that ends past byte 60; the parse must
  // fail and leave records empty.
  Short source{{reinterpret_cast<const uint8_t *>(full.data()), full.size()}, 60};
  std::vector<InRecord> records;
  EXPECT_EQ(ParseClipFile(full.size(), read, &source, records), ReadStatus::ReadFailed);
  EXPECT_TRUE(records.empty());
  source.limit = full.size();
  EXPECT_EQ(ParseClipFile(full.size(), read, &source, records), ReadStatus::Ok);
  ASSERT_EQ(records.size(), 3u);
  // Data of record 0 begins at 16 + 16 = 32.
  EXPECT_EQ(records[0].dataOffset, 32u);
  // Record 1 begins at 38, and its data at 38 + 16 = 54.
  EXPECT_EQ(records[1].dataOffset, 16u + 16 + 6 + 16);
  // Record 2 begins at 38 + 16 + 12 = 66, and its data follows its head and its 11-byte name, at
  // 93.
  EXPECT_EQ(records[2].dataOffset, 38u + 16 + 12 + 16 + 11);
}

TEST(ClipFileRead, ArbitraryBytesNeverCrashAndOkMeansInsideTheFile) {
  // A cheap deterministic mutation run; the native fuzzer goes much further.
  const std::string seed = ValidThreeRecords().Bytes();
  // A fixed seed and a fixed update step make every run apply the same mutations.
  uint32_t state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = seed;
    // Each round overwrites 1 to 6 bytes of the valid file, then truncates about one round in
    // four, possibly to nothing.
    const int edits = 1 + int(next() % 6);
    for (int e = 0; e < edits; ++e) {
      const size_t at = next() % bytes.size();
      bytes[at] = char(next() >> 16);
    }
    if (next() % 4 == 0) bytes.resize(next() % bytes.size());
    std::vector<ParsedRecord> parsed;
    const ReadStatus status = Parse(bytes, parsed);
    // An Ok parse must not claim more data than the input holds or more than MaxRecords records;
    // any failure must leave the output empty.
    if (status == ReadStatus::Ok) {
      size_t total = 0;
      for (const ParsedRecord &p : parsed) total += p.data.size();
      EXPECT_LE(total, bytes.size());
      EXPECT_LE(parsed.size(), MaxRecords);
    } else {
      EXPECT_TRUE(parsed.empty());
    }
  }
}
