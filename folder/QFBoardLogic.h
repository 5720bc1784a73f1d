// What the board form shows, worked out from the records the owner sends: row texts and images,
// default file names, picture fitting, status lines, menu states and hints. No windows here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/QLProtocol.h"

// Command identifiers of the board view's merged menu (first identifier + position).
enum TBoardCmd : unsigned {
  CmdSaveClipAs = 100,
  CmdLoadClipFrom = 101,
  CmdDragClipsAsFiles = 102,
  CmdGridLines = 300,
  CmdToolbar = 301,
  CmdShowPreview = 302,
  CmdPlainTextMode = 400,
  CmdPause = 402,
  CmdRun = 403,
  CmdStop = 404,
  CmdDefaultProfile = 406,
  CmdDesignerProfile = 407,
  CmdCoderProfile = 408,
  CmdHelpCtrlV = 500,
  CmdManual = 501,
  CmdQuilloryOnline = 502,
};

// One list row: "Clip", "Full size", "Comments" and the image of ImageList_ClipsIcons16x16.
struct TClipRow {
  std::string Caption;
  std::string FullSize;
  std::string Comments;
  int Image;
};

int ClipIconIndex(uint32_t flags, uint32_t kinds);
TClipRow ClipRowOf(const TClipInfoRecord &info);
// "1 234 567": blanks between groups of three digits, the value unsigned.
std::string BlankThousands(uint32_t value);
// Tells one clip from another across rebuilds (rows are rewritten in place).
uint64_t ClipKeyOf(const TClipInfoRecord &info);

// The next default name and the stored counter: today as days since 30 December 1899.
struct TClipFileName {
  std::string Name;
  int Date;
  int Index;
};
TClipFileName NextClipFileName(int today, int storedDate, int storedIndex);
// Days since 30 December 1899 of a calendar date.
int DayNumber(int year, int month, int day);

// The size a picture is drawn at in a control: never enlarged, never a side of 0.
struct TFit {
  int Width;
  int Height;
};
TFit FitPicture(int width, int height, int boxWidth, int boxHeight);
// Rounds to the nearest integer, halves to even.
int64_t RoundHalfEven(double value);

// Whether a preview record can be drawn: 40-byte 24-bit uncompressed header within the record,
// both sides at least 1, facts at least 1 and a known kind.
bool PreviewIsValid(const TPreviewRecordHead &head);

// What the status bar says.
struct TStatusFacts {
  bool Active = false;
  bool Responding = true;
  uint32_t Count = 0;
  uint32_t Bytes = 0;
  bool TextMode = false;
  uint32_t CollectedLength = 0;
  int Rows = 0;
  bool RowSelected = false;
  bool InfoFetched = false;  // the clip info below is the selected clip's
  uint32_t Flags = 0;
  uint32_t Kinds = 0;
  bool PreviewShown = false;  // a preview of that clip is what the image shows
  const TPreviewRecordHead *Preview = nullptr;
  int ShownWidth = 0;       // width of the drawn bitmap
  int ScreenMm = 0;         // HORZSIZE
  int ScreenPixels = 0;     // HORZRES
};
std::string StatusPart0(const TStatusFacts &facts);
std::string StatusPart1(const TStatusFacts &facts);
inline constexpr char StatusNotRunning[] = "Data source not found, start Quillory";
inline constexpr char StatusStarting[] = "Starting Quillory...";
inline constexpr char StatusNotResponding[] = "Quillory is not responding";

// Enabled and checked states of the merged menu's commands.
struct TMenuFacts {
  bool Active = false;
  bool Paused = false;
  bool AppliesPlainText = false;
  bool PlainText = false;
  uint32_t Profile = 0;
  bool ClipUsable = false;
  bool DragAsFiles = false;
  bool ListVisible = false;
  bool GridLines = false;
  bool ToolbarVisible = false;
  bool PreviewVisible = false;
};
struct TMenuState {
  unsigned Id;
  bool Enabled;
  bool Checked;
};
std::vector<TMenuState> MenuStates(const TMenuFacts &facts);

// The hint of a command for the browser's status text; null for pop-ups and other ids.
const wchar_t *MenuHint(unsigned id, bool popup);
