/*
 * Turns the records the owner sends into what the board form shows: list rows and their icons, a
 * key that tells clips apart, default file names built from day numbers, picture sizes fitted to a
 * box, status-bar texts and the merged menu's states and hints. Each function reads only its
 * arguments and returns a value, so the functions can be called in any order. DayNumber and
 * CivilFromDays convert between calendar dates and the same day count, in opposite directions.
 */
#include "folder/QFBoardLogic.h"

#include <cmath>
#include <cstring>

#include "common/routines_numbers.h"

// The flag bits are tested before any kind bit, so a flagged clip gets 7 or 6 whatever it holds.
// For example kinds 2|8 gives 3, kinds 2 alone gives 2, and kinds 0 gives 0.
int ClipIconIndex(uint32_t flags, uint32_t kinds) {
  if (flags & 2) return 7;
  if (flags & 1) return 6;
  if (kinds & 4) return 5;
  if ((kinds & 2) && (kinds & (1 | 8 | 16))) return 3;
  if (kinds & 2) return 2;
  if (kinds & (8 | 16)) return 4;
  if (kinds & 1) return 1;
  return 0;
}

std::string BlankThousands(uint32_t value) { return FormatThousands(value, ' '); }

// The caption is the text's first line after leading blanks and line breaks are skipped. Flag bits
// 1 and 2 replace any other comment. "Spaces only" is kept only when no flag is set, and it is
// only set when TextLength says there was text.
TClipRow ClipRowOf(const TClipInfoRecord &info) {
  TClipRow row;
  row.FullSize = BlankThousands(info.TotalSize);
  // The record's text ends at its last byte whatever the owner wrote.
  const size_t length = strnlen(info.Text, sizeof info.Text - 1);
  const char *text = info.Text;
  size_t start = 0;
  while (start < length && (text[start] == ' ' || text[start] == '\n' || text[start] == '\r' ||
                            text[start] == '\t'))
    ++start;
  if (start < length) {
    size_t end = start;
    while (end < length && text[end] != '\r' && text[end] != '\n') ++end;
    row.Caption.assign(text + start, end - start);
  } else if (info.TextLength > 0) {
    row.Comments = "Spaces only";
  }
  if (info.Flags & 1)
    row.Comments = "Oversized";
  else if (info.Flags & 2)
    row.Comments = "Skipped";
  else if (row.Comments.empty())
    row.Comments = std::to_string(info.BrickCount) + " items";
  row.Image = ClipIconIndex(info.Flags, info.Kinds);
  return row;
}

// The hash covers the 21 record bytes that start at Flags, so it depends on the record's field
// layout. Only the text up to its first NUL, at most its last byte, is hashed.
uint64_t ClipKeyOf(const TClipInfoRecord &info) {
  // FNV-1a over the facts and the text.
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&hash](const void *data, size_t size) {
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  };
  mix(&info.Flags, 21);
  mix(info.Text, strnlen(info.Text, sizeof info.Text - 1));
  return hash;
}

// Worked example: 30 December 1899 gives y 1899, m 9, era 4, yoe 299, doy 304 and doe 109511, so
// days is 693899 and the result is 0. 1 January 1900 counts as month 10 of 1899 and gives 2. The
// era step subtracts 399 from a negative y so that the division rounds down.
int DayNumber(int year, int month, int day) {
  // Days from 1 March of year 0 (proleptic Gregorian), then shifted to 30 December 1899.
  const int y = month <= 2 ? year - 1 : year;
  const int m = month <= 2 ? month + 9 : month - 3;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * m + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int days = era * 146097 + doe;
  return days - 693899;  // the same count for 30 December 1899
}

namespace {

// The inverse of DayNumber. For example, day 2 gives doe 109513, yoe 299 and doy 306, so mp is 10,
// which yields 1 January of 299 + 1600 + 1 = 1900.
void CivilFromDays(int dayNumber, int &year, int &month, int &day) {
  const int z = dayNumber + 693899;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

// On a new day the counter restarts at 1. When storedDate is today, storedIndex 1234 becomes 1235,
// and the name ends in "-235".
TClipFileName NextClipFileName(int today, int storedDate, int storedIndex) {
  TClipFileName result;
  result.Date = today;
  // The counter wraps rather than overflow; only its last three digits are shown.
  result.Index = today == storedDate ? static_cast<int>(static_cast<unsigned>(storedIndex) + 1u) : 1;
  int year = 0, month = 0, day = 0;
  CivilFromDays(today, year, month, day);
  result.Name = "Clip-" + ZeroPad(year % 100, 2) + ZeroPad(month, 2) + ZeroPad(day, 2) + "-" +
                ZeroPad(static_cast<int64_t>(static_cast<unsigned>(result.Index)) % 1000, 3);
  return result;
}

int64_t RoundHalfEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

// The width is capped at the box, and the height follows from the aspect ratio. If that height is
// too tall, the height is capped and the width is worked out again. For example, 400x300 in a
// 200x100 box gives 200x150, then 133x100. A 50x30 picture stays 50x30. Any side below 1 gives {0,
// 0}.
TFit FitPicture(int width, int height, int boxWidth, int boxHeight) {
  if (width < 1 || height < 1 || boxWidth < 1 || boxHeight < 1) return {0, 0};
  int64_t w = width < boxWidth ? width : boxWidth;
  int64_t h = RoundHalfEven(static_cast<double>(w) / width * height);
  if (h > boxHeight) {
    h = boxHeight;
    w = RoundHalfEven(static_cast<double>(h) / height * width);
  }
  // A long thin picture still keeps one pixel of its short side.
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  return {static_cast<int>(w), static_cast<int>(h)};
}

bool PreviewIsValid(const TPreviewRecordHead &head) {
  const TPreviewBitmapHeader &h = head.Header;
  if (h.biSize != 40 || h.biBitCount != 24 || h.biCompression != 0 || h.biPlanes != 1) return false;
  if (h.biWidth < 1 || h.biHeight < 1) return false;
  // Each pixel row is padded to a multiple of 4 bytes, so a width of 5 takes 15 bytes and is
  // stored in 16. The 40-byte header plus all rows must fit in PreviewAreaSize.
  const uint64_t stride = (static_cast<uint64_t>(h.biWidth) * 3 + 3) / 4 * 4;
  if (40 + stride * static_cast<uint64_t>(h.biHeight) > PreviewAreaSize) return false;
  if (head.SourceKind != 8 && head.SourceKind != 14) return false;
  if (head.SourceWidth < 1 || head.SourceHeight < 1) return false;
  if (head.SourceKind == 14 && (head.WidthMicrons < 1 || head.HeightMicrons < 1)) return false;
  return true;
}

// Returns the first status-bar part: the not-running or not-responding message when that applies,
// otherwise the clip count and byte total.
std::string StatusPart0(const TStatusFacts &f) {
  if (!f.Active) return StatusNotRunning;
  if (!f.Responding) return StatusNotResponding;
  return "Clips in stack: " + std::to_string(f.Count) + "  (" + BlankThousands(f.Bytes) + " bytes)";
}

// Each check returns, so the earliest matching state wins. An empty string leaves the part blank.
std::string StatusPart1(const TStatusFacts &f) {
  if (!f.Active || !f.Responding) return "";
  if (f.TextMode) return "Collected text length: " + std::to_string(f.CollectedLength);
  if (f.Rows == 0) return "Empty clipboard (clips stack)";
  if (!f.RowSelected) return "Select clip to work with";
  // The facts of another clip must not be told as the selected one's.
  if (!f.InfoFetched) return "";
  if (f.Flags & 1) return "Size limit exceeded";
  if (f.Flags & 2) return "Error detected in clip";
  if (!(f.Kinds & 2)) return "";
  if (!f.PreviewShown || !f.Preview) return "";
  const TPreviewRecordHead &p = *f.Preview;
  if (!PreviewIsValid(p)) return "Invalid image";
  // For kind 8 the percentage is the drawn width over the source pixel width.
  if (p.SourceKind == 8) {
    const int64_t percent = RoundHalfEven(static_cast<double>(f.ShownWidth) / p.SourceWidth * 100.0);
    return "Image size: " + std::to_string(p.SourceWidth) + "x" + std::to_string(p.SourceHeight) +
           " pixels (preview " + std::to_string(percent) + "%)";
  }
  // For kind 14 the drawn width is converted to millimetres using the screen's millimetres per
  // pixel, then divided by the picture's width. For example, 300 px on a 340 mm, 1280 px screen is
  // about 79.7 mm, which against 159.4 mm gives 50%. With ScreenPixels 0 the percentage stays 0.
  const double widthMm = static_cast<double>(p.WidthMicrons) / 1000.0;
  const double heightMm = static_cast<double>(p.HeightMicrons) / 1000.0;
  int64_t percent = 0;
  if (f.ScreenPixels > 0)
    percent = RoundHalfEven(static_cast<double>(f.ShownWidth) * f.ScreenMm / f.ScreenPixels / widthMm * 100.0);
  return "Image size: " + std::to_string(RoundHalfEven(widthMm)) + "x" +
         std::to_string(RoundHalfEven(heightMm)) + " mm, " + std::to_string(p.SourceWidth) + " x " +
         std::to_string(p.SourceHeight) + " points (preview " + std::to_string(percent) + "%)";
}

// The entries are returned in a fixed order. Through add, an item is checked only while it is
// enabled. Run is enabled whenever the owner is paused or not active.
std::vector<TMenuState> MenuStates(const TMenuFacts &f) {
  std::vector<TMenuState> states;
  auto add = [&states](unsigned id, bool enabled, bool checked) {
    states.push_back({id, enabled, enabled && checked});
  };
  add(CmdPlainTextMode, f.Active && !f.Paused && f.AppliesPlainText, f.AppliesPlainText && f.PlainText);
  add(CmdPause, f.Active, f.Paused);
  add(CmdRun, f.Paused || !f.Active, false);
  add(CmdStop, f.Active, false);
  // The radio mark goes on the profile's item even while the three are grayed.
  const unsigned mark = f.Profile == 1 ? CmdDesignerProfile : f.Profile == 2 ? CmdCoderProfile : CmdDefaultProfile;
  for (unsigned id : {CmdDefaultProfile, CmdDesignerProfile, CmdCoderProfile})
    states.push_back({id, f.Active, id == mark});
  add(CmdSaveClipAs, f.ClipUsable, false);
  add(CmdDragClipsAsFiles, true, f.DragAsFiles);
  add(CmdGridLines, f.ListVisible, f.GridLines);
  add(CmdToolbar, true, f.ToolbarVisible);
  add(CmdShowPreview, f.ListVisible, f.PreviewVisible);
  return states;
}

// Returns null for pop-ups and for ids without a case, including the help commands.
const wchar_t *MenuHint(unsigned id, bool popup) {
  if (popup) return nullptr;
  switch (id) {
    case CmdSaveClipAs: return L"Save selected clip as a file";
    case CmdLoadClipFrom: return L"Load clip from file. Allows open many files at once.";
    case CmdDragClipsAsFiles:
      return L"Allows drag-drop clips as files to save, not only as clipboard items to paste";
    case CmdGridLines: return L"Show clips list with grid";
    case CmdToolbar: return L"Show Clipboard Vorn toolbar";
    case CmdShowPreview: return L"Show clip's preview panel";
    case CmdPlainTextMode:
      return L"Plain text mode allows paste all texts exactly as plain ASCII (UNICODE) texts";
    case CmdPause: return L"Temporary off new clips watching and disable enhanced paste from keyboard";
    case CmdRun: return L"Start (continue) normal work of Quillory";
    case CmdStop: return L"Stop and unload from memory Quillory";
    case CmdDefaultProfile:
      return L"By default Quillory tryes to handle all clips, no data formats priority to preview";
    case CmdDesignerProfile: return L"Makes priority for images and requires image to add clip to stack";
    case CmdCoderProfile: return L"Makes priority for texts and requires textual content to add clip to stack";
    default: return nullptr;
  }
}
