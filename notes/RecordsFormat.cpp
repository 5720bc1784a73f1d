/*
 * Reads and writes the records format: each record is an opening line "#n begin", its text lines
 * each led by two spaces, and a closing line "#n end". TRecordReader gives lines either from a
 * TByteSource through its own buffer or in place from one span, cuts the data at the first Ctrl-Z
 * and notes whether anything followed it. ReadNextRecord gathers one record's text, either into a
 * string or compacted down inside the span, and marks skipped text and unfinished records on the
 * reader. TRecordWriter collects records in a growing buffer and hands them to its sink once the
 * buffer reaches bufferSize. Byte scans use SSE2 where the processor has it and word-at-a-time
 * tests otherwise.
 */
#include "notes/RecordsFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define QL_RECORDS_SSE2 1
#endif

namespace records {

namespace {

// Blanks for deciding whether a skipped line held text; a NUL carries none either.
bool OnlyBlanks(std::string_view line) {
  // Every other byte, control and high bytes included, counts as text.
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') return false;
  return true;
}

// A loose test: '#' first and "begin" anywhere in the line.
bool IsOpeningLine(std::string_view line) {
  return line.size() >= 2 && line[0] == '#' && line.find("begin") != std::string_view::npos;
}

// The same loose test, for "end" anywhere in the line.
bool IsClosingLine(std::string_view line) {
  return line.size() >= 2 && line[0] == '#' && line.find("end") != std::string_view::npos;
}

// HasZeroByte: subtracting 1 from a zero byte borrows into its high bit, and ~w drops bytes whose
// high bit was already set; for example, 0x41004141 gives a nonzero result.
constexpr uint32_t Ones = 0x01010101u, Highs = 0x80808080u;

// Whether one of the word's bytes is zero.
inline bool HasZeroByte(uint32_t w) { return ((w - Ones) & ~w & Highs) != 0; }

inline uint32_t LoadWord(const char *p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// "#position" + word at out, which has room; returns the end.
char *PutNumberLine(char *out, long position, std::string_view word) {
  *out++ = '#';
  // A long takes at most 20 characters with its sign, so 24 bytes of room are enough; position 7
  // with " begin\r\n" gives "#7 begin\r\n".
  out = std::to_chars(out, out + 24, position).ptr;
  std::memcpy(out, word.data(), word.size());
  return out + word.size();
}

// Sends everything to a string.
class TStringSink final : public TByteSink {
 public:
  explicit TStringSink(std::string &out) : out_(out) {}
  bool Write(const char *data, size_t size) override {
    out_.append(data, size);
    return true;
  }

 private:
  std::string &out_;
};

}  // namespace

#ifdef QL_RECORDS_SSE2
namespace {

// 32-bit Windows does not promise SSE2, so it is asked for once.
const bool HaveSse2 = [] {
  // __builtin_cpu_init has to run before __builtin_cpu_supports when the test runs during static
  // initialization.
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2") != 0;
}();
// SetVectorScans can turn this off, and it never turns on without HaveSse2.
bool UseSse2 = HaveSse2;

__attribute__((target("sse2"))) const char *FindByteSse2(const char *p, const char *end, char c) {
  const __m128i pattern = _mm_set1_epi8(c);
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // Bit i of the mask is set when byte i matched, so the count of trailing zeros gives the first
    // match.
    if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern))) return p + __builtin_ctz(hits);
  }
  for (; p < end; ++p)
    if (*p == c) return p;
  return nullptr;
}

// The first of two bytes.
__attribute__((target("sse2"))) const char *FindEitherSse2(const char *p, const char *end, char a, char b) {
  const __m128i first = _mm_set1_epi8(a), second = _mm_set1_epi8(b);
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, first), _mm_cmpeq_epi8(bytes, second));
    if (const int hits = _mm_movemask_epi8(found)) return p + __builtin_ctz(hits);
  }
  for (; p < end; ++p)
    if (*p == a || *p == b) return p;
  return nullptr;
}

// Copies n bytes to dst, which lies at or before src or apart from it: every chunk is loaded
// before a store could reach it. The C runtime's memmove takes long to set out on short lines.
__attribute__((target("sse2"))) void CopyForwardSse2(char *dst, const char *src, size_t n) {
  // The last 16 bytes are loaded before the loop, whose stores could reach them when dst lies
  // before src. With n = 20, bytes 0..15 are stored first, then bytes 4..19 from the early load.
  if (n >= 16) {
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + n - 16));
    for (size_t i = 0; i + 16 <= n; i += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n - 16), last);
  } else if (n >= 8) {
    // For 8 to 15 bytes, the head and the tail overlap and are both loaded before any store.
    uint64_t head, tail;
    std::memcpy(&head, src, 8);
    std::memcpy(&tail, src + n - 8, 8);
    std::memcpy(dst, &head, 8);
    std::memcpy(dst + n - 8, &tail, 8);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

}  // namespace
#endif

namespace {

// memmove handles any overlap on machines without SSE2.
void CopyForward(char *dst, const char *src, size_t n) {
#ifdef QL_RECORDS_SSE2
  if (UseSse2) return CopyForwardSse2(dst, src, n);
#endif
  std::memmove(dst, src, n);
}

}  // namespace

// False sends every scan and copy down the portable path; true only gives SSE2 back where the
// processor has it.
void SetVectorScans(bool enabled) {
#ifdef QL_RECORDS_SSE2
  UseSse2 = enabled && HaveSse2;
#else
  (void)enabled;
#endif
}

const char *FindByte(const char *p, const char *end, char c) {
#ifdef QL_RECORDS_SSE2
  if (UseSse2) return FindByteSse2(p, end, c);
#endif
  // XOR with c repeated in every byte zeroes the bytes equal to c. The word loop only finds the
  // 8-byte block holding the first hit, and the byte loop then finds its place.
  const uint32_t pattern = Ones * static_cast<unsigned char>(c);
  for (; end - p >= 8; p += 8) {
    if (HasZeroByte(LoadWord(p) ^ pattern) || HasZeroByte(LoadWord(p + 4) ^ pattern)) break;
  }
  for (; p < end; ++p)
    if (*p == c) return p;
  return nullptr;
}

namespace {

const char *FindEither(const char *p, const char *end, char a, char b) {
#ifdef QL_RECORDS_SSE2
  if (UseSse2) return FindEitherSse2(p, end, a, b);
#endif
  const uint32_t first = Ones * static_cast<unsigned char>(a), second = Ones * static_cast<unsigned char>(b);
  for (; end - p >= 4; p += 4) {
    const uint32_t w = LoadWord(p);
    if (HasZeroByte(w ^ first) || HasZeroByte(w ^ second)) break;
  }
  for (; p < end; ++p)
    if (*p == a || *p == b) return p;
  return nullptr;
}

}  // namespace

const char *FindLineBreak(const char *p, const char *end) { return FindEither(p, end, '\r', '\n'); }

const char *FindCrOrNul(const char *p, const char *end) { return FindEither(p, end, '\r', '\0'); }

long TSpanSource::Read(char *buffer, size_t capacity) {
  // Once the bytes are used up, -1 stands for a failed read when errorAtEnd is set; chunk_ caps
  // each read.
  if (bytes_.empty()) return errorAtEnd_ ? -1 : 0;
  size_t n = std::min({capacity, chunk_, bytes_.size(), static_cast<size_t>(LONG_MAX)});
  std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return static_cast<long>(n);
}

TRecordReader::TRecordReader(TByteSource &source, size_t bufferSize)
    : source_(&source), buffer_(std::max<size_t>(bufferSize, 1), '\0'), data_(buffer_.data()) {}

// In-place mode: Ctrl-Z ends the data. For "abc\x1A", at = 3 and nothing follows, so it does not
// count as stopped; "abc\x1Ax" does.
TRecordReader::TRecordReader(std::string_view whole, bool errorAtEnd)
    : data_(whole.data()), end_(whole.size()), spanError_(errorAtEnd) {
  if (const char *z = FindByte(data_, data_ + end_, CtrlZ)) {
    size_t at = z - data_;
    ctrlZ_ = true;
    stoppedAtCtrlZ_ = at + 1 < end_ || errorAtEnd;
    end_ = at;
  }
}

bool TRecordReader::Fill() {
  // The span's trailing error counts only when no Ctrl-Z cut the data first.
  if (!source_) {
    pos_ = end_;
    if (spanError_ && !ctrlZ_) ioError_ = true;
    return false;
  }
  // Reset before the checks, so any failed fill leaves pos_ == end_ == 0.
  pos_ = end_ = 0;
  if (eof_ || ioError_ || ctrlZ_) return false;
  data_ = buffer_.data();
  long n = source_->Read(buffer_.data(), buffer_.size());
  if (n < 0) {
    ioError_ = true;
    return false;
  }
  if (n == 0) {
    eof_ = true;
    return false;
  }
  // The min guards against a source that reports more than the capacity.
  end_ = std::min(static_cast<size_t>(n), buffer_.size());
  if (const char *z = FindByte(buffer_.data(), buffer_.data() + end_, CtrlZ)) {
    size_t at = z - buffer_.data();
    ctrlZ_ = true;
    if (at + 1 < end_) {
      stoppedAtCtrlZ_ = true;
    } else {
      // When Ctrl-Z is the buffer's last byte, a one-byte probe tells whether the source held
      // more; an error result (-1) also counts as more.
      char probe;
      if (source_->Read(&probe, 1) != 0) stoppedAtCtrlZ_ = true;
    }
    end_ = at;
  }
  // A buffer that starts with Ctrl-Z yields no data, and every later fill stops on ctrlZ_.
  return end_ > 0;
}

// Drops the LF left over from a CR, so data ending in CR LF is at its end. An I/O error returns
// false, so the caller goes on to ReadLine and sees it.
bool TRecordReader::AtEnd() {
  for (;;) {
    if (pos_ < end_) {
      if (skipLf_) {
        skipLf_ = false;
        if (data_[pos_] == '\n') {
          ++pos_;
          continue;
        }
      }
      return false;
    }
    if (!Fill()) return !ioError_;
  }
}

// Lines end at CR; an LF right after it is skipped on the next call, and a lone LF stays inside
// the line.
TLineResult TRecordReader::ReadLine(std::string_view &line) {
  lineHasNul_ = false;
  if (!source_) {
    // In place: every line is a view of the bytes, the last one perhaps without its CR.
    if (skipLf_ && pos_ < end_) {
      skipLf_ = false;
      if (data_[pos_] == '\n') ++pos_;
    }
    if (pos_ >= end_) {
      Fill();
      return ioError_ ? TLineResult::IoError : TLineResult::End;
    }
    const char *start = data_ + pos_, *stop = data_ + end_;
    // CR and NUL are sought in one pass; after a NUL, the line is flagged and the search goes on
    // for the CR.
    const char *cr = FindCrOrNul(start, stop);
    if (cr && *cr == '\0') {
      lineHasNul_ = true;
      cr = FindByte(cr, stop, '\r');
    }
    // With no CR the line runs to the end of the data; Fill flags a span that ends in error, which
    // turns this last line into IoError.
    if (!cr) {
      Fill();
      if (ioError_) return TLineResult::IoError;
      line = std::string_view(start, stop - start);
      return TLineResult::Line;
    }
    line = std::string_view(start, cr - start);
    pos_ = cr - data_ + 1;
    skipLf_ = true;
    return TLineResult::Line;
  }
  // A line that runs across buffers is gathered in carry_. The view points into buffer_ or carry_
  // and holds only until the next call.
  carry_.clear();
  bool partial = false;
  for (;;) {
    if (pos_ >= end_ && !Fill()) {
      if (ioError_) return TLineResult::IoError;
      // Data that ends without a CR: the carried bytes become the last line.
      if (!partial) return TLineResult::End;
      line = carry_;
      lineHasNul_ = FindByte(carry_.data(), carry_.data() + carry_.size(), '\0') != nullptr;
      return TLineResult::Line;
    }
    if (skipLf_) {
      skipLf_ = false;
      if (data_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    const char *start = data_ + pos_;
    size_t left = end_ - pos_;
    if (const char *cr = FindByte(start, start + left, '\r')) {
      size_t len = cr - start;
      if (partial) {
        carry_.append(start, len);
        line = carry_;
      } else {
        line = std::string_view(start, len);
      }
      lineHasNul_ = FindByte(line.data(), line.data() + line.size(), '\0') != nullptr;
      // Steps past the CR; a following LF may only show after the next fill, so it is skipped
      // then.
      pos_ += len + 1;
      skipLf_ = true;
      return TLineResult::Line;
    }
    carry_.append(start, left);
    partial = true;
    pos_ = end_;
  }
}

namespace {

// Where ReadNextRecord puts a text: appended to a string.
struct TAppendText {
  std::string &out;
  // Taken at construction, so Undo drops only this record's lines.
  size_t start = out.size();
  void Add(std::string_view line) {
    out.append(line);
    out += "\r\n";
  }
  void Undo() { out.resize(start); }
};

// Or moved down in the reader's own bytes: a text line is always shorter than what the reader
// consumed for it, so nothing unread is overwritten.
struct TCompactText {
  char *whole;
  size_t &end;
  size_t start = end;
  void Add(std::string_view line) {
    // The last line may come from the reader's own copy (no CR at the end of the data).
    if (line.data() >= whole + end)
      CopyForward(whole + end, line.data(), line.size());
    else
      std::memmove(whole + end, line.data(), line.size());
    // The two leading spaces that are dropped pay for the CR LF: "  ab" with its CR took 5 bytes
    // of input and gives the 4 bytes "ab\r\n".
    end += line.size();
    whole[end++] = '\r';
    whole[end++] = '\n';
  }
  void Undo() { end = start; }
};

}  // namespace

// Returns true only for a complete record. Lines before the opening line are skipped, and any with
// text set skippedText_; a record cut off by the end sets unfinishedRecord_ and takes back its
// partial text.
template <class TOut>
bool ReadNextRecord(TRecordReader &file, TOut out, bool &ioError) {
  ioError = false;
  std::string_view line;
  for (;;) {
    if (file.AtEnd()) return false;
    TLineResult r = file.ReadLine(line);
    if (r == TLineResult::IoError) {
      ioError = true;
      return false;
    }
    if (r == TLineResult::End) return false;
    if (IsOpeningLine(line)) break;
    if (!OnlyBlanks(line)) file.skippedText_ = true;
  }
  for (;;) {
    TLineResult r = file.ReadLine(line);
    if (r == TLineResult::IoError) {
      ioError = true;
      out.Undo();
      return false;
    }
    if (r == TLineResult::End) {
      file.unfinishedRecord_ = true;
      out.Undo();
      return false;
    }
    if (IsClosingLine(line)) return true;
    // A line of just two spaces adds an empty text line; an unindented line with text is dropped
    // and noted as skipped.
    if (line.size() >= 2 && line[0] == ' ' && line[1] == ' ') {
      std::string_view rest = line.substr(2);
      // The writer ends a text at its first NUL: what follows would not survive a save.
      if (file.lineHasNul_) file.skippedText_ = true;
      out.Add(rest);
    } else if (!OnlyBlanks(line)) {
      file.skippedText_ = true;
    }
  }
}

// The text is cleared first, so TAppendText starts at 0 and Undo leaves it empty.
bool ReadRecord(TRecordReader &file, std::string &text, bool &ioError) {
  text.clear();
  return ReadNextRecord(file, TAppendText{text}, ioError);
}

// textsEnd grows by each complete record's text; a failed record leaves it where it was.
bool CompactNextRecord(TRecordReader &file, char *whole, size_t &textsEnd, bool &ioError) {
  return ReadNextRecord(file, TCompactText{whole, textsEnd}, ioError);
}

void AppendRecord(std::string &out, std::string_view text, long position) {
  TStringSink sink(out);
  // SIZE_MAX means WriteRecord never flushes, so the whole record reaches the string in the one
  // Flush below.
  TRecordWriter writer(sink, SIZE_MAX);
  WriteRecord(writer, text, position);
  writer.Flush();
}

TRecordWriter::TRecordWriter(TByteSink &sink, size_t bufferSize)
    : sink_(sink), bufferSize_(std::max<size_t>(bufferSize, 1)) {}

char *TRecordWriter::Room(size_t n) {
  if (capacity_ - used_ < n) {
    // For example, capacity 256, used 250 and n = 33 give max(283, 512, 256) = 512.
    const size_t capacity = std::max({used_ + n, capacity_ * 2, size_t(256)});
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (used_) std::memcpy(larger.get(), buffer_.get(), used_);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }
  return buffer_.get() + used_;
}

bool TRecordWriter::Flush() {
  // Once a write fails, nothing more is written; written_ counts only the bytes the sink took.
  if (failed_) return false;
  if (used_ == 0) return true;
  if (!sink_.Write(buffer_.get(), used_)) {
    failed_ = true;
    return false;
  }
  written_ += used_;
  used_ = 0;
  return true;
}

bool WriteRecord(TRecordWriter &file, std::string_view text, long position) {
  if (file.failed_) return false;
  // "#" and the widest number, the word and CR LF.
  constexpr size_t numberLine = 1 + 24 + 8;
  file.used_ = PutNumberLine(file.Room(numberLine), position, " begin\r\n") - file.buffer_.get();
  const char *p = text.data(), *end = p + text.size();
  // The text is cut at its first NUL.
  if (const char *nul = FindByte(p, end, '\0')) end = nul;
  while (p < end) {
    // Each CR, LF or CR LF ends a line, and each line is written as two spaces, its bytes and CR
    // LF, hence length + 4.
    const char *q = FindLineBreak(p, end);
    if (!q) q = end;
    const size_t length = static_cast<size_t>(q - p);
    char *out = file.Room(length + 4);
    out[0] = out[1] = ' ';
    CopyForward(out + 2, p, length);
    out[length + 2] = '\r';
    out[length + 3] = '\n';
    file.used_ += length + 4;
    // A break at the very end of the text makes no extra empty line, so "a" and "a\r\n" are
    // written alike; an empty text gives only the begin and end lines.
    if (q == end) break;
    p = (*q == '\r' && q + 1 < end && q[1] == '\n') ? q + 2 : q + 1;
  }
  file.used_ = PutNumberLine(file.Room(numberLine), position, " end\r\n") - file.buffer_.get();
  // The result of Flush is returned, so a refusing sink shows at this record.
  if (file.used_ >= file.bufferSize_) return file.Flush();
  return true;
}

}  // namespace records
