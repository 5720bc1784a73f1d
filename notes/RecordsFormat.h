// Records files: text records between "#n begin" and "#n end" lines, text lines indented by two
// spaces. This core works on byte sources and sinks and needs no windows.h, so that it can be
// fuzzed natively.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace records {

inline constexpr char CtrlZ = 0x1A;  // counts as the end of the file when reading

// Where the reader's bytes come from: Read fills up to `capacity` bytes and returns how many it
// gave, 0 at the end of the data, or -1 on an I/O error.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual long Read(char *buffer, size_t capacity) = 0;
};

// Bytes held in memory, handed out at most `chunk` bytes at a time (tests split line ends
// across the reader's buffer with it). After the bytes, an optional I/O error instead of the end.
class TSpanSource final : public TByteSource {
 public:
  explicit TSpanSource(std::string_view bytes, size_t chunk = SIZE_MAX, bool errorAtEnd = false)
      : bytes_(bytes), chunk_(chunk ? chunk : 1), errorAtEnd_(errorAtEnd) {}
  long Read(char *buffer, size_t capacity) override;

 private:
  std::string_view bytes_;
  size_t chunk_;
  bool errorAtEnd_;
};

enum class TLineResult { Line, End, IoError };

// Reads lines: a line ends at CR, and an LF right after that CR belongs to the line end; a lone
// LF is an ordinary character. Ctrl+Z ends the data.
class TRecordReader {
 public:
  explicit TRecordReader(TByteSource &source, size_t bufferSize = 64 * 1024);
  // Over bytes already in memory, read in place; errorAtEnd: an I/O error stopped them.
  explicit TRecordReader(std::string_view whole, bool errorAtEnd = false);

  // True at the end of the data (or at a Ctrl+Z); false while bytes or an I/O error are pending.
  bool AtEnd();
  // The line stays valid until the next call.
  TLineResult ReadLine(std::string_view &line);

  // Non-blank text was skipped or would be lost when written back: lines outside records or
  // ignored inside one, NULs inside a record's text.
  bool SkippedText() const { return skippedText_; }
  // Data followed a Ctrl+Z: the reading stopped before the end of the file.
  bool StoppedAtCtrlZ() const { return stoppedAtCtrlZ_; }
  // The data ended inside a record, which was dropped.
  bool UnfinishedRecord() const { return unfinishedRecord_; }

 private:
  template <class TOut>
  friend bool ReadNextRecord(TRecordReader &file, TOut out, bool &ioError);
// The same for a reader constructed over `whole` itself: the text is moved down to
// whole[textsEnd...], right after the texts read before, and textsEnd moves past it (it stays
// where it was unless the result is true). Every text is shorter than the bytes read for it, so
// the file's bytes become the block of its texts without a copy.
bool CompactNextRecord(TRecordReader &file, char *whole, size_t &textsEnd, bool &ioError);
  bool Fill();

  TByteSource *source_ = nullptr;  // nullptr: the whole data is in memory
  std::string buffer_;
  const char *data_ = nullptr;
  size_t pos_ = 0, end_ = 0;
  bool spanError_ = false;
  std::string carry_;  // a line that runs across buffer refills
  bool eof_ = false, ioError_ = false, ctrlZ_ = false;
  bool skipLf_ = false;  // the last line ended with a CR: an LF next belongs to it
  bool lineHasNul_ = false;  // the line ReadLine gave last holds a NUL
  bool skippedText_ = false, stoppedAtCtrlZ_ = false, unfinishedRecord_ = false;
};

// Reads the next record. Not ok with ioError false: the end of the data outside a record, or the
// data ended inside a record (that record is dropped). Not ok with ioError true: a read failed.
// A record's text is its text lines, each followed by CR LF.
bool ReadRecord(TRecordReader &file, std::string &text, bool &ioError);
// The same for a reader constructed over `whole` itself: the text is moved down to
// whole[textsEnd...], right after the texts read before, and textsEnd moves past it (it stays
// where it was unless the result is true). Every text is shorter than the bytes read for it, so
// the file's bytes become the block of its texts without a copy.
bool CompactNextRecord(TRecordReader &file, char *whole, size_t &textsEnd, bool &ioError);

// Where written bytes go: Write returns false on an I/O error.
class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual bool Write(const char *data, size_t size) = 0;
};

// Collects whole records and hands them to the sink once at least `bufferSize` bytes are
// buffered (SIZE_MAX: only at Flush); the first failure sticks.
class TRecordWriter {
 public:
  explicit TRecordWriter(TByteSink &sink, size_t bufferSize = 64 * 1024);
  bool Flush();
  bool Failed() const { return failed_; }
  // Bytes the sink accepted so far, and those plus the ones still buffered.
  uint64_t BytesWritten() const { return written_; }
  uint64_t BytesQueued() const { return written_ + used_; }

 private:
  friend bool WriteRecord(TRecordWriter &file, std::string_view text, long position);
  // Room for n more bytes at the end of the buffer.
  char *Room(size_t n);

  TByteSink &sink_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0, used_ = 0;
  size_t bufferSize_;
  uint64_t written_ = 0;
  bool failed_ = false;
};

// Writes one record: "#position begin", its text split at CR LF, lone CR and lone LF (a NUL ends
// the text; a final line break makes no further line), each line as "  " + line, "#position end";
// every line ended by CR LF. False at the first I/O error.
bool WriteRecord(TRecordWriter &file, std::string_view text, long position);

// The bytes WriteRecord produces, appended to out.
void AppendRecord(std::string &out, std::string_view text, long position);

// The first `c` in [p, end), or nullptr. A word at a time: the C runtime's memchr goes byte by
// byte under Wine, and records files are scanned whole at every load and save.
const char *FindByte(const char *p, const char *end, char c);
// The first CR or LF in [p, end), or nullptr.
const char *FindLineBreak(const char *p, const char *end);
// The first CR or NUL in [p, end), or nullptr.
const char *FindCrOrNul(const char *p, const char *end);
// The scans and copies use SSE2 where the processor has it; tests turn that off to run the
// word-at-a-time ones as well.
void SetVectorScans(bool enabled);

}  // namespace records
