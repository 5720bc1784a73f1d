// Records files: text records between "#n begin" and "#n end" lines, text lines indented by two
// spaces. This core works on byte sources and sinks and needs no windows.h, so that it can be
// fuzzed natively.
#pragma once
#include <cstddef>
#include <cstdint>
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
  friend bool ReadRecord(TRecordReader &file, std::string &text, bool &ioError);
  bool Fill();

  TByteSource *source_ = nullptr;  // nullptr: the whole data is in memory
  std::string buffer_;
  const char *data_ = nullptr;
  size_t pos_ = 0, end_ = 0;
  bool spanError_ = false;
  std::string carry_;  // a line that runs across buffer refills
  bool eof_ = false, ioError_ = false, ctrlZ_ = false;
  bool skipLf_ = false;  // the last line ended with a CR: an LF next belongs to it
  bool skippedText_ = false, stoppedAtCtrlZ_ = false, unfinishedRecord_ = false;
};

// Reads the next record. Not ok with ioError false: the end of the data outside a record, or the
// data ended inside a record (that record is dropped). Not ok with ioError true: a read failed.
// A record's text is its text lines, each followed by CR LF.
bool ReadRecord(TRecordReader &file, std::string &text, bool &ioError);

// Where written bytes go: Write returns false on an I/O error.
class TByteSink {
 public:
  virtual ~TByteSink() = default;
  virtual bool Write(const char *data, size_t size) = 0;
};

// Collects records and hands them to the sink in blocks; the first failure sticks.
class TRecordWriter {
 public:
  explicit TRecordWriter(TByteSink &sink, size_t bufferSize = 64 * 1024);
  bool Flush();
  bool Failed() const { return failed_; }
  // Bytes the sink accepted so far, and those plus the ones still buffered.
  uint64_t BytesWritten() const { return written_; }
  uint64_t BytesQueued() const { return written_ + buffer_.size(); }

 private:
  friend bool WriteRecord(TRecordWriter &file, std::string_view text, long position);

  TByteSink &sink_;
  std::string buffer_;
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

}  // namespace records
