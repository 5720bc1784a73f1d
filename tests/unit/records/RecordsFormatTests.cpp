/*
 * Tests the records text format, in which a text is written as a numbered block between "#N begin"
 * and "#N end" lines, each text line indented two spaces and ended by CR LF, and is read back
 * either by the streaming reader or in place. Table tests pin the exact bytes written and the
 * records, outcome and flags read for each input. Random tests with fixed seeds check four things:
 * reading does not depend on buffer or chunk size, written files read back and rewrite byte for
 * byte, the in-place and streaming reads agree, and the byte scans find the first hit with vector
 * scans on and off. The last two tests drive the writer against sinks that log or refuse writes.
 */
#include <gtest/gtest.h>

#include <random>

#include "tests/unit/records/RecordsParse.h"

using namespace recordstest;
using namespace std::string_literals;

namespace {

// One write expectation: the text and position given to AppendRecord and the exact bytes it must
// append; name labels a failure.
struct WriteCase {
  const char *name;
  std::string text;
  long position;
  std::string bytes;
};

TEST(RecordsFormat, WriteRecordTable) {
  // CR, LF and CR LF each end a line, a final break adds no empty line, an empty text writes no
  // lines, and a NUL ends the text, so "ab\0cd" writes only "ab".
  const WriteCase cases[] = {
      {"three letters", "abc", 0, "#0 begin\r\n  abc\r\n#0 end\r\n"},
      {"lone CR LF", "\r\n", 0, "#0 begin\r\n  \r\n#0 end\r\n"},
      {"empty record", "", 7, "#7 begin\r\n#7 end\r\n"},
      {"every line break", "a\rb\nc\r\nd", 12, "#12 begin\r\n  a\r\n  b\r\n  c\r\n  d\r\n#12 end\r\n"},
      {"final break makes no line", "a\r\n\r\n", 1, "#1 begin\r\n  a\r\n  \r\n#1 end\r\n"},
      {"LF CR is two breaks", "a\n\rb", 0, "#0 begin\r\n  a\r\n  \r\n  b\r\n#0 end\r\n"},
      {"NUL ends the text", "ab\0cd\r\nef"s, 0, "#0 begin\r\n  ab\r\n#0 end\r\n"},
      {"leading blanks kept", "  x\t", 9999, "#9999 begin\r\n    x\t\r\n#9999 end\r\n"},
  };
  for (const WriteCase &c : cases) {
    std::string out;
    // AppendRecord appends to out, which starts empty here, so out must equal the expected bytes
    // exactly.
    records::AppendRecord(out, c.text, c.position);
    EXPECT_EQ(out, c.bytes) << c.name;
  }
}

// errorAtEnd is passed to Parse, and the two read-error rows show it turns running out of bytes
// into Outcome::IoError.
struct ReadCase {
  const char *name;
  std::string bytes;
  Parsed expected;
  bool errorAtEnd = false;
};

// Builds an expected Parsed; rows name only the fields that differ from a clean read with every
// flag false.
Parsed P(std::vector<std::string> records, Outcome outcome = Outcome::Clean, bool skipped = false,
         bool afterCtrlZ = false, bool unfinished = false) {
  return Parsed{std::move(records), outcome, skipped, afterCtrlZ, unfinished};
}

const std::vector<ReadCase> &ReadCases() {
  // Rows pin the reader's rules. A "#" line opens or closes a record if it holds "begin" or "end"
  // in that case, and the numbers are never compared. A lone CR ends a line but an LF inside a
  // line is kept. Stray lines, a NUL, or a byte-order mark spoiling record 0 set skipped. Trailing
  // lines and a Ctrl+Z inside a record make the read Invalid. Text after a Ctrl+Z that follows the
  // last record is ignored.
  static const std::vector<ReadCase> cases = {
      {"three letters", "#0 begin\r\n  abc\r\n#0 end\r\n", P({"abc\r\n"})},
      {"empty file", "", P({})},
      {"lone CR LF record", "#0 begin\r\n  \r\n#0 end\r\n", P({"\r\n"})},
      {"empty record", "#0 begin\r\n#0 end\r\n", P({""})},
      {"no final line end", "#0 begin\r\n  a\r\n#0 end", P({"a\r\n"})},
      {"numbers never compared", "#x begin\r\n  a\r\n#y end\r\n#0 begin\r\n#0 end\r\n",
       P({"a\r\n", ""})},
      {"begin and end anywhere", "#the beginning\r\n  a\r\n# the weekend\r\n", P({"a\r\n"})},
      {"case-sensitive words", "#0 BEGIN\r\n  a\r\n#0 END\r\n", P({}, Outcome::Invalid, true)},
      {"a lone # is no opening line", "#\r\n#0 begin\r\n#0 end\r\n", P({""}, Outcome::Clean, true)},
      {"text line starting with #", "#0 begin\r\n  #0 end\r\n#0 end\r\n", P({"#0 end\r\n"})},
      {"#begin without end inside", "#0 begin\r\n#1 begin\r\n  a\r\n#0 end\r\n", P({"a\r\n"}, Outcome::Clean, true)},
      {"lone CR line ends", "#0 begin\r  a\r#0 end\r", P({"a\r\n"})},
      {"LF inside a line", "#0 begin\r\n  a\nb\r\n#0 end\r\n", P({"a\nb\r\n"})},
      {"LF-only file", "#0 begin\n  abc\n#0 end\n", P({}, Outcome::Invalid, false, false, true)},
      {"trailing empty line", "#0 begin\r\n  a\r\n#0 end\r\n\r\n", P({"a\r\n"}, Outcome::Invalid)},
      {"trailing text", "#0 begin\r\n#0 end\r\nnote\r\n", P({""}, Outcome::Invalid, true)},
      {"ends inside a record", "#0 begin\r\n  a\r\n#0 end\r\n#1 begin\r\n  b\r\n",
       P({"a\r\n"}, Outcome::Invalid, false, false, true)},
      {"byte-order mark drops record 0",
       "\xEF\xBB\xBF#0 begin\r\n  a\r\n#0 end\r\n#1 begin\r\n  b\r\n#1 end\r\n",
       P({"b\r\n"}, Outcome::Clean, true)},
      {"ignored lines inside", "#0 begin\r\n  a\r\n x\r\n\r\n \r\n\t\r\n#0 end\r\n",
       P({"a\r\n"}, Outcome::Clean, true)},
      {"blank lines between records", "#0 begin\r\n#0 end\r\n\r\n  \r\n#1 begin\r\n#1 end\r\n",
       P({"", ""})},
      {"NUL inside a record", "#0 begin\r\n  a\0b\r\n#0 end\r\n"s, P({"a\0b\r\n"s}, Outcome::Clean, true)},
      {"Ctrl+Z inside a record", "#0 begin\r\n  a\x1A b\r\n#0 end\r\n",
       P({}, Outcome::Invalid, false, true, true)},
      {"Ctrl+Z after the last record", "#0 begin\r\n#0 end\r\n\x1A", P({""})},
      {"text after Ctrl+Z", "#0 begin\r\n#0 end\r\n\x1A#1 begin\r\n#1 end\r\n",
       P({""}, Outcome::Clean, false, true)},
      {"read error inside a record", "#0 begin\r\n  a\r\n#0 end\r\n#1 begin\r\n  b",
       P({"a\r\n"}, Outcome::IoError), true},
      {"read error after the last record", "#0 begin\r\n#0 end\r\n", P({""}, Outcome::IoError),
       true},
  };
  return cases;
}

TEST(RecordsFormat, ReadRecordTable) {
  // The whole source comes in one chunk and 64 KiB holds every row, so this is the baseline the
  // boundary test repeats.
  for (const ReadCase &c : ReadCases())
    EXPECT_EQ(Parse(c.bytes, SIZE_MAX, 64 * 1024, c.errorAtEnd), c.expected) << c.name;
}

// Line ends split across the reader's buffer and the source's chunks read the same.
TEST(RecordsFormat, ReadingDoesNotDependOnBufferBoundaries) {
  // Buffer 0 selects the in-place reader. Buffers of 1 to 9 bytes force refills mid-line, and
  // one-byte chunks split every CR from its LF.
  for (const ReadCase &c : ReadCases())
    for (size_t buffer : {0, 1, 2, 3, 5, 9})
      for (size_t chunk : {size_t(1), size_t(2), size_t(7), SIZE_MAX})
        EXPECT_EQ(Parse(c.bytes, chunk, buffer, c.errorAtEnd), c.expected)
            << c.name << " buffer " << buffer << " chunk " << chunk;
}

TEST(RecordsFormat, CrLfSplitExactlyAtTheBufferEnd) {
  // "#0 begin\r" fills a 9-byte buffer; the LF opens the next one.
  const std::string bytes = "#0 begin\r\n  abc\r\n#0 end\r\n";
  EXPECT_EQ(Parse(bytes, SIZE_MAX, 9), P({"abc\r\n"}));
  // The buffer ends on the CR of "#0 end\r", so that CR LF is split as well. The appended blank
  // line must still count as trailing text and read as Invalid.
  EXPECT_EQ(Parse(bytes + "\r\n", SIZE_MAX, bytes.size() - 1), P({"abc\r\n"}, Outcome::Invalid));
}

// Up to 40 pieces, one in ten a line break. Other bytes run from 1 to 255, so no NUL appears, and
// CR, LF and Ctrl+Z become 'x' so that breaks come only from the break pieces.
std::string RandomText(std::mt19937 &random, bool onlyCrLf) {
  std::uniform_int_distribution<int> length(0, 40), byte(1, 255), pick(0, 9);
  std::string text;
  int n = length(random);
  for (int i = 0; i < n; ++i) {
    int choice = pick(random);
    if (choice == 0) {
      text += onlyCrLf ? "\r\n" : (pick(random) < 5 ? "\r" : "\n");
    } else {
      char c = static_cast<char>(byte(random));
      if (c == '\r' || c == '\n' || c == records::CtrlZ) c = 'x';
      text += c;
    }
  }
  // Reading ends each line with CR LF, so only a text ending in CR LF can equal what reads back; a
  // single byte is padded too.
  if (onlyCrLf && !text.empty() && (text.size() < 2 || text.substr(text.size() - 2) != "\r\n"))
    text += "\r\n";
  return text;
}

// What a text reads back as after it was written: its lines, each ended by CR LF.
std::string Normalized(const std::string &text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find_first_of("\r\n", i);
    if (j == std::string::npos) {
      // A tail with no break still reads back as a line, so "ab" becomes "ab\r\n".
      out += text.substr(i) + "\r\n";
      break;
    }
    out += text.substr(i, j - i) + "\r\n";
    // CR LF is one break and any other CR or LF is one on its own, so "a\n\rb" gives
    // "a\r\n\r\nb\r\n", as in the "LF CR is two breaks" row.
    i = (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ? j + 2 : j + 1;
  }
  return out;
}

TEST(RecordsFormat, WrittenFilesReadBackAndWriteAgainByteForByte) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    // One to 17 records per round. Chunk sizes of 1 to 5 and buffers of 1 to 13 vary with the
    // round.
    std::vector<std::string> texts(1 + round % 17);
    for (std::string &text : texts) text = RandomText(random, true);
    const std::string file = Write(texts);
    const Parsed parsed = Parse(file, 1 + round % 5, 1 + round % 13);
    // ASSERT stops the round, so the rewrite is only compared when the records read back intact.
    ASSERT_EQ(parsed, P(texts)) << round;
    EXPECT_EQ(Write(parsed.records), file) << round;
  }
}

// Texts with lone CRs, lone LFs and mixed breaks each read back as one record of their CR LF
// lines. skipped stays false because every written line carries the two-space indent.
TEST(RecordsFormat, AnyTextReadsBackAsItsLines) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    const std::string text = RandomText(random, false);
    const Parsed parsed = Parse(Write({text}));
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0], Normalized(text)) << round;
    EXPECT_FALSE(parsed.skipped);
  }
}

// The bytes of odd files in any mix read the same whatever the buffer size.
TEST(RecordsFormat, RandomBytesReadTheSameWithAnyBuffer) {
  // The alphabet mixes the letters of "begin" and "end", blanks (weighted double), CR, LF, NUL and
  // Ctrl+Z, so random runs hit opening lines, text lines and stray bytes.
  const char alphabet[] = {'#', 'b', 'e', 'g', 'i', 'n', 'd', ' ', ' ', '\r', '\n', 'x', '\0', 0x1A};
  std::mt19937 random(3);
  std::uniform_int_distribution<int> pick(0, sizeof alphabet - 1), length(0, 120);
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    for (int i = length(random); i > 0; --i) bytes += alphabet[pick(random)];
    // The default single-chunk, 64 KiB read is the reference that the small buffers and the
    // in-place read (buffer 0) must match, outcome and flags included.
    const Parsed whole = Parse(bytes);
    for (size_t buffer : {0, 1, 2, 4})
      ASSERT_EQ(Parse(bytes, 3, buffer), whole) << round << " buffer " << buffer;
  }
}

// The scans find the first hit wherever it lies against the 16-byte and 4-byte steps, with the
// vector scans and without them.
TEST(RecordsFormat, ScansFindTheFirstHitAtEveryOffset) {
  // find returns the first byte in [p, e) that is any of targets, or nullptr when there is none.
  struct Scan {
    const char *name;
    const char *(*find)(const char *, const char *);
    std::string targets;
  } const scans[] = {
      {"NUL", [](const char *p, const char *e) { return records::FindByte(p, e, '\0'); }, "\0"s},
      {"Ctrl+Z", [](const char *p, const char *e) { return records::FindByte(p, e, records::CtrlZ); }, "\x1A"s},
      {"line break", records::FindLineBreak, "\r\n"s},
      {"CR or NUL", records::FindCrOrNul, "\r\0"s},
  };
  // SetVectorScans switches a global setting, so it is set back to true at the end for the tests
  // that follow.
  for (bool vector : {true, false}) {
    records::SetVectorScans(vector);
    for (const Scan &scan : scans) {
      // Lengths up to 40 cross the 16- and 32-byte steps, and starts 0 to 3 shift the span against
      // the 4-byte step.
      for (size_t length = 0; length <= 40; ++length)
        for (size_t start = 0; start < 4; ++start)
          for (size_t hit = 0; hit <= length; ++hit)
            for (char target : scan.targets) {
              // Bytes around the span that would be hits must not be found.
              std::string bytes(start + length + 20, target);
              // Letters are never NUL, Ctrl+Z, CR or LF, so only the planted byte can match.
              for (size_t i = start; i < start + length; ++i) bytes[i] = static_cast<char>('a' + i % 26);
              // A hit equal to length plants nothing, and the scan must return nullptr without
              // reading the target bytes just past end.
              if (hit < length) bytes[start + hit] = target;
              const char *p = bytes.data() + start, *end = p + length;
              const char *found = scan.find(p, end);
              ASSERT_EQ(found, hit < length ? p + hit : nullptr)
                  << scan.name << " vector " << vector << " length " << length << " start " << start;
            }
    }
  }
  records::SetVectorScans(true);
}

// Long lines, NULs in them and every kind of line end read the same in place (the texts moved
// down within the file's bytes) as through the streaming reader, with and without vector scans.
TEST(RecordsFormat, LongRecordsReadTheSameInPlace) {
  std::mt19937 random(17);
  std::uniform_int_distribution<int> lines(0, 6), length(0, 150), byte(1, 255), pick(0, 40);
  for (bool vector : {true, false}) {
    records::SetVectorScans(vector);
    for (int round = 0; round < 60; ++round) {
      std::string bytes;
      for (int r = 0; r < 1 + round % 7; ++r) {
        bytes += "#" + std::to_string(r) + " begin\r\n";
        for (int l = lines(random); l > 0; --l) {
          std::string line = "  ";
          for (int n = length(random); n > 0; --n) {
            char c = static_cast<char>(byte(random));
            // A CR would end the line early and a Ctrl+Z would stop reading; LF and NUL stay,
            // since both are kept inside a line.
            if (c == '\r' || c == records::CtrlZ) c = 'x';
            if (pick(random) == 0) c = '\0';
            line += c;
          }
          // About half the lines end with CR LF and the rest with a lone CR; both end a line.
          bytes += line + (pick(random) < 20 ? "\r\n" : "\r");
        }
        bytes += "#" + std::to_string(r) + " end\r\n";
      }
      // A 13-byte buffer is shorter than most lines, so nearly every line spans refills.
      const Parsed streamed = Parse(bytes, 7, 13);
      EXPECT_EQ(Parse(bytes, SIZE_MAX, 0), streamed) << "vector " << vector << " round " << round;
      // Every text line has its indent and every record is closed, so the read must be Clean.
      EXPECT_EQ(streamed.outcome, Outcome::Clean);
    }
  }
  records::SetVectorScans(true);
}

// A text longer than the writer's buffer is written whole, and the buffer is handed on after the
// record that filled it.
TEST(RecordsFormat, WriterGrowsForLongRecords) {
  std::string text;
  // Lines of 0 to 96 letters over 3000 rows make a text far larger than the 1024-byte writer
  // buffer.
  for (int i = 0; i < 3000; ++i) text += std::string(static_cast<size_t>(i % 97), 'a' + i % 26) + "\r\n";
  std::string expected = "#0 begin\r\n";
  for (size_t i = 0; i < text.size();) {
    const size_t j = text.find("\r\n", i);
    expected += "  " + text.substr(i, j - i) + "\r\n";
    i = j + 2;
  }
  expected += "#0 end\r\n";
  struct Sink : records::TByteSink {
    std::vector<std::string> writes;
    bool Write(const char *data, size_t size) override {
      writes.emplace_back(data, size);
      return true;
    }
  } sink;
  records::TRecordWriter writer(sink, 1024);
  ASSERT_TRUE(records::WriteRecord(writer, text, 0));
  // The oversized record reaches the sink in one Write call, not in buffer-sized pieces.
  ASSERT_EQ(sink.writes.size(), 1u);
  EXPECT_EQ(sink.writes[0], expected);
  ASSERT_TRUE(records::WriteRecord(writer, "x", 1));
  // The 23 bytes are "#1 begin\r\n" (10), "  x\r\n" (5) and "#1 end\r\n" (8). BytesQueued counts
  // them while BytesWritten counts only what the sink took.
  EXPECT_EQ(writer.BytesQueued(), expected.size() + 23);
  EXPECT_EQ(writer.BytesWritten(), expected.size());
  ASSERT_TRUE(writer.Flush());
  EXPECT_EQ(sink.writes.back(), "#1 begin\r\n  x\r\n#1 end\r\n");
}

TEST(RecordsFormat, WriterReportsTheFirstFailureAndStops) {
  // Takes writes until room runs out, and refuses any write larger than the room left, taking none
  // of its bytes.
  struct RefusingSink : records::TByteSink {
    size_t room;
    std::string got;
    bool Write(const char *data, size_t size) override {
      if (size > room) return false;
      room -= size;
      got.append(data, size);
      return true;
    }
  };
  RefusingSink sink;
  sink.room = 30;
  records::TRecordWriter writer(sink, 16);
  EXPECT_TRUE(records::WriteRecord(writer, "", 0));  // 18 bytes: flushed at once
  // The 25-byte record exceeds the 16-byte buffer, and its write of 25 bytes exceeds the 12 bytes
  // left in the sink, so it is refused.
  EXPECT_FALSE(records::WriteRecord(writer, "abc", 1));
  EXPECT_FALSE(records::WriteRecord(writer, "", 2));
  EXPECT_FALSE(writer.Flush());
  // Only the first record reached the sink, and nothing of the refused ones was taken.
  EXPECT_EQ(sink.got, "#0 begin\r\n#0 end\r\n");
  EXPECT_EQ(writer.BytesWritten(), 18u);
}

}  // namespace
