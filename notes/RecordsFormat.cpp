#include "notes/RecordsFormat.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

namespace records {

namespace {

// Blanks for deciding whether a skipped line held text; a NUL carries none either.
bool OnlyBlanks(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') return false;
  return true;
}

bool IsOpeningLine(std::string_view line) {
  return line.size() >= 2 && line[0] == '#' && line.find("begin") != std::string_view::npos;
}

bool IsClosingLine(std::string_view line) {
  return line.size() >= 2 && line[0] == '#' && line.find("end") != std::string_view::npos;
}

void AppendNumberLine(std::string &out, long position, std::string_view word) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, position);
  (void)ec;
  out += '#';
  out.append(digits, end);
  out += word;
}

}  // namespace

long TSpanSource::Read(char *buffer, size_t capacity) {
  if (bytes_.empty()) return errorAtEnd_ ? -1 : 0;
  size_t n = std::min({capacity, chunk_, bytes_.size(), static_cast<size_t>(LONG_MAX)});
  std::memcpy(buffer, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return static_cast<long>(n);
}

TRecordReader::TRecordReader(TByteSource &source, size_t bufferSize)
    : source_(&source), buffer_(std::max<size_t>(bufferSize, 1), '\0'), data_(buffer_.data()) {}

TRecordReader::TRecordReader(std::string_view whole, bool errorAtEnd)
    : data_(whole.data()), end_(whole.size()), spanError_(errorAtEnd) {
  if (const void *z = std::memchr(data_, CtrlZ, end_)) {
    size_t at = static_cast<const char *>(z) - data_;
    ctrlZ_ = true;
    stoppedAtCtrlZ_ = at + 1 < end_ || errorAtEnd;
    end_ = at;
  }
}

bool TRecordReader::Fill() {
  if (!source_) {
    pos_ = end_;
    if (spanError_ && !ctrlZ_) ioError_ = true;
    return false;
  }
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
  end_ = std::min(static_cast<size_t>(n), buffer_.size());
  if (const void *z = std::memchr(buffer_.data(), CtrlZ, end_)) {
    size_t at = static_cast<const char *>(z) - buffer_.data();
    ctrlZ_ = true;
    if (at + 1 < end_) {
      stoppedAtCtrlZ_ = true;
    } else {
      char probe;
      if (source_->Read(&probe, 1) != 0) stoppedAtCtrlZ_ = true;
    }
    end_ = at;
  }
  return end_ > 0;
}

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

TLineResult TRecordReader::ReadLine(std::string_view &line) {
  carry_.clear();
  bool partial = false;
  for (;;) {
    if (pos_ >= end_ && !Fill()) {
      if (ioError_) return TLineResult::IoError;
      if (!partial) return TLineResult::End;
      line = carry_;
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
    if (const void *cr = std::memchr(start, '\r', left)) {
      size_t len = static_cast<const char *>(cr) - start;
      if (partial) {
        carry_.append(start, len);
        line = carry_;
      } else {
        line = std::string_view(start, len);
      }
      pos_ += len + 1;
      skipLf_ = true;
      return TLineResult::Line;
    }
    carry_.append(start, left);
    partial = true;
    pos_ = end_;
  }
}

bool ReadRecord(TRecordReader &file, std::string &text, bool &ioError) {
  ioError = false;
  text.clear();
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
      return false;
    }
    if (r == TLineResult::End) {
      file.unfinishedRecord_ = true;
      return false;
    }
    if (IsClosingLine(line)) return true;
    if (line.size() >= 2 && line[0] == ' ' && line[1] == ' ') {
      std::string_view rest = line.substr(2);
      // The writer ends a text at its first NUL: what follows would not survive a save.
      if (rest.find('\0') != std::string_view::npos) file.skippedText_ = true;
      text.append(rest);
      text += "\r\n";
    } else if (!OnlyBlanks(line)) {
      file.skippedText_ = true;
    }
  }
}

void AppendRecord(std::string &out, std::string_view text, long position) {
  AppendNumberLine(out, position, " begin\r\n");
  if (size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  const char *p = text.data(), *end = p + text.size();
  while (p < end) {
    const char *q = p;
    while (q < end && *q != '\r' && *q != '\n') ++q;
    out += "  ";
    out.append(p, q);
    out += "\r\n";
    if (q == end) break;
    p = (*q == '\r' && q + 1 < end && q[1] == '\n') ? q + 2 : q + 1;
  }
  AppendNumberLine(out, position, " end\r\n");
}

TRecordWriter::TRecordWriter(TByteSink &sink, size_t bufferSize)
    : sink_(sink), bufferSize_(std::max<size_t>(bufferSize, 1)) {
  buffer_.reserve(bufferSize_ + 256);
}

bool TRecordWriter::Flush() {
  if (failed_) return false;
  if (buffer_.empty()) return true;
  if (!sink_.Write(buffer_.data(), buffer_.size())) {
    failed_ = true;
    return false;
  }
  written_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool WriteRecord(TRecordWriter &file, std::string_view text, long position) {
  if (file.failed_) return false;
  AppendRecord(file.buffer_, text, position);
  if (file.buffer_.size() >= file.bufferSize_) return file.Flush();
  return true;
}

}  // namespace records
