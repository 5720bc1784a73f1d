// The board view with the real Quillory behind it: clips copied by this process (another program
// to Quillory) become rows, previews, and the commands reach the program.
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>

#include "common/QLCoreDefs.h"
#include "common/QLInstance.h"
#include "common/QLMessages.h"
#include "common/clipsRiverurov.h"
#include "common/registry.h"
#include "engine/ClipFileFormat.h"
#include "folder/QF_Board.h"
#include "tests/support/ClipboardHelpers.h"
#include "tests/support/FileDialogs.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/ProgramRunner.h"
#include "tests/support/SampleImages.h"
#include "tests/support/TestPaths.h"
#include "tests/unit/folder/BoardFixture.h"

namespace foldertest {
namespace {

using testsupport::WaitUntil;

// The reply to WM_QL_GETCLIPSCOUNT is read as the number of clips in the owner's stack.
LRESULT OwnerCount() { return SendMsgToOwner(WM_QL_GETCLIPSCOUNT, 0, 0); }

bool CopyMetafile() {
  // A null file name keeps the metafile in memory; it records one filled rectangle, and the brush
  // can be deleted once FillRect has drawn with it.
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(200, 40, 40));
  RECT r{10, 10, 200, 120};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  HENHMETAFILE meta = CloseEnhMetaFile(dc);
  if (!testsupport::OpenClipboardRetry()) return false;
  EmptyClipboard();
  // On success the clipboard takes over the metafile handle, so it is not deleted here.
  const bool ok = SetClipboardData(CF_ENHMETAFILE, meta) != nullptr;
  CloseClipboard();
  return ok;
}

std::string FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BoardProgramTest : public BoardTest {};

TEST_F(BoardProgramTest, RealQuilloryBehindTheBoard) {
  testsupport::ProgramUnderTest program("board");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, 10000));
  // The stack may already hold clips, so counts are measured from base; copied(n) waits up to
  // 10000 for the n-th new clip.
  const LRESULT base = OwnerCount();
  auto copied = [&](LRESULT n) { return WaitUntil([&] { return OwnerCount() == base + n; }, 10000); };
  ASSERT_TRUE(testsupport::SetClipboardText("alpha line\r\nsecond"));
  ASSERT_TRUE(copied(1));
  // A 300 x 150 24-bit DIB whose blue and green channels follow x and y.
  const std::vector<uint8_t> dib = testsupport::MakeDib24(300, 150, [](int x, int y, uint8_t *bgr) {
    bgr[0] = static_cast<uint8_t>(x);
    bgr[1] = static_cast<uint8_t>(y);
    bgr[2] = 128;
  });
  ASSERT_TRUE(testsupport::SetClipboardFormats({{CF_DIB, std::string(dib.begin(), dib.end())}}));
  ASSERT_TRUE(copied(2));
  ASSERT_TRUE(CopyMetafile());
  ASSERT_TRUE(copied(3));
  ASSERT_TRUE(testsupport::SetClipboardText("omega"));
  ASSERT_TRUE(copied(4));

  // Newest clips sit on top, so the rows read omega, the metafile, the picture and alpha line.
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_NE(nullptr, b);
  // Rows equal the stack.
  const int rows = static_cast<int>(OwnerCount());
  ASSERT_EQ(rows, ListView_GetItemCount(b->TheList()));
  for (int i = 0; i < rows; ++i) {
    TClipInfoRecord info{};
    ASSERT_TRUE(GetClipInfo(static_cast<DWORD>(i), &info));
    const TClipRow row = ClipRowOf(info);
    EXPECT_EQ(row.Caption, CellText(i, 0)) << i;
    EXPECT_EQ(row.FullSize, CellText(i, 1)) << i;
    EXPECT_EQ(row.Comments, CellText(i, 2)) << i;
  }
  EXPECT_EQ("omega", CellText(0, 0));
  EXPECT_EQ("alpha line", CellText(3, 0));
  EXPECT_EQ("Clips in stack: " + std::to_string(rows) + "  (" +
                BlankThousands(static_cast<uint32_t>(SendMsgToOwner(WM_QL_GETMEMORYUSED, 0, 0))) + " bytes)",
            StatusPart(0));

  // Previews: the picture, the metafile, the text.
  Select(2);
  // Row 2 holds the 300 x 150 picture, reported in pixels; row 1 holds the metafile, whose line is
  // in mm and points.
  EXPECT_EQ(TQuillBoard::TPanel::Image, b->ShownPanel());
  EXPECT_EQ(0u, StatusPart(1).find("Image size: 300x150 pixels (preview "));
  Select(1);
  EXPECT_EQ(TQuillBoard::TPanel::Image, b->ShownPanel());
  EXPECT_NE(std::string::npos, StatusPart(1).find(" mm, ")) << StatusPart(1);
  EXPECT_NE(std::string::npos, StatusPart(1).find(" points (preview ")) << StatusPart(1);
  Select(3);
  EXPECT_EQ(TQuillBoard::TPanel::Text, b->ShownPanel());
  // The text panel shows the whole clip text, both lines, not just the caption.
  EXPECT_EQ("alpha line\r\nsecond", WindowText(b->PreviewTextWnd()));
  Select(2);
  RequestShot("board-program");

  // Save through the dialog: the file has the bytes of Quillory's own save of that clip.
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // The names carry the process id, so each test process writes its own files.
  const std::string saved = std::string(temp) + "board-saved-" + std::to_string(GetCurrentProcessId()) + ".qlsi";
  const std::string own = std::string(temp) + "board-own-" + std::to_string(GetCurrentProcessId()) + ".qlsi";
  DeleteFileA(saved.c_str());
  {
    // The driver answers the Save As dialog with the given path, and it lives only for this block.
    testsupport::FileDialogDriver dialog(GetCurrentProcessId(), "Save As", saved);
    host_->ChooseMenuCommand(CmdSaveClipAs);
    EXPECT_TRUE(dialog.WaitDone());
  }
  ASSERT_TRUE(SaveClip(2, own.c_str()));
  EXPECT_FALSE(FileBytes(saved).empty());
  // The file saved through the view must match, byte for byte, what SaveClip writes for the same
  // row.
  EXPECT_EQ(FileBytes(own), FileBytes(saved));
  DeleteFileA(own.c_str());

  // Activate row 2: it comes to the top, selected and focused, and is on the clipboard.
  SendMessageA(b->TheList(), WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(WaitUntil([&] { return b->SelectedRow() == 0 && RowImage(0) == 2; }, 5000));
  EXPECT_EQ(LVIS_FOCUSED, ListView_GetItemState(b->TheList(), 0, LVIS_FOCUSED));
  EXPECT_TRUE(testsupport::GetClipboardFormat(CF_DIB).has_value());

  // Delete by Del: "alpha line" goes.
  Select(3);
  // After that move the rows are picture, omega, metafile and alpha line, so alpha line is still
  // row 3.
  ASSERT_EQ("alpha line", CellText(3, 0));
  SendMessageA(b->TheList(), WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_TRUE(WaitUntil([&] { return ListView_GetItemCount(b->TheList()) == rows - 1; }, 5000));
  EXPECT_EQ(rows - 1, OwnerCount());

  // The picture goes by the tool bar; loading the saved file brings it back on top.
  Select(0);
  // The tool bar button is reached as a BN_CLICKED command sent to the view window, and it acts on
  // row 0, the picture.
  SendMessageA(b->Handle(), WM_COMMAND, MAKEWPARAM(TQuillBoard::BtnDelete, BN_CLICKED),
               reinterpret_cast<LPARAM>(b->ToolBarMain()));
  ASSERT_TRUE(WaitUntil([&] { return ListView_GetItemCount(b->TheList()) == rows - 2; }, 5000));
  EXPECT_NE(2, RowImage(0));
  {
    testsupport::FileDialogDriver dialog(GetCurrentProcessId(), "Open", saved);
    host_->ChooseMenuCommand(CmdLoadClipFrom);
    EXPECT_TRUE(dialog.WaitDone());
  }
  // Loading the saved file makes up the row lost to the toolbar delete and puts the picture back
  // on row 0.
  ASSERT_TRUE(WaitUntil([&] { return ListView_GetItemCount(b->TheList()) == rows - 1; }, 5000));
  EXPECT_EQ(2, RowImage(0));
  DeleteFileA(saved.c_str());

  // Pause, plain text and profiles from the menu, and from outside.
  host_->ChooseMenuCommand(CmdPause);
  ASSERT_TRUE(WaitUntil([&] { return b->Paused(); }, 5000));
  EXPECT_TRUE(EngineIsPaused());
  RequestShot("board-program-paused");
  host_->ChooseMenuCommand(CmdRun);
  ASSERT_TRUE(WaitUntil([&] { return !b->Paused(); }, 5000));
  host_->ChooseMenuCommand(CmdPlainTextMode);
  ASSERT_TRUE(WaitUntil([&] { return b->PlainText(); }, 5000));
  EXPECT_TRUE(PlainTextModeIsOn());
  host_->ChooseMenuCommand(CmdPlainTextMode);
  ASSERT_TRUE(WaitUntil([&] { return !b->PlainText(); }, 5000));
  // CmdDesignerProfile sets profile 1, which the view, the engine and the combo's selection all
  // report.
  host_->ChooseMenuCommand(CmdDesignerProfile);
  ASSERT_TRUE(WaitUntil([&] { return b->ProfileId() == 1; }, 5000));
  EXPECT_EQ(1u, GetCurrentProfileId());
  EXPECT_EQ(1, SendMessageA(b->ComboProfile(), CB_GETCURSEL, 0, 0));
  SendMessageA(b->ComboProfile(), CB_SETCURSEL, 0, 0);
  // Setting the combo's selection sends no notification, so CBN_SELCHANGE is sent to its parent by
  // hand.
  SendMessageA(GetParent(b->ComboProfile()), WM_COMMAND, MAKEWPARAM(0, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(b->ComboProfile()));
  ASSERT_TRUE(WaitUntil([&] { return b->ProfileId() == 0; }, 5000));
  // Each -PAUSE from a second instance switches the state: the first pauses and the second
  // resumes. While paused, the pause/run button shows image 3.
  EXPECT_TRUE(program.RunSecondInstance("-PAUSE").finished);
  ASSERT_TRUE(WaitUntil([&] { return b->Paused(); }, 5000));
  EXPECT_EQ(3, ButtonImage(TQuillBoard::BtnPauseRun));
  EXPECT_TRUE(program.RunSecondInstance("-PAUSE").finished);
  ASSERT_TRUE(WaitUntil([&] { return !b->Paused(); }, 5000));

  // Stop: No keeps it running, Yes ends it; the view then tells it is gone.
  {
    // The watcher answers the next "Confirm please" box with No; its text must match exactly, \n\r
    // included.
    testsupport::MessageBoxWatcher watcher(GetCurrentProcessId(), IDNO, 0, "Confirm please");
    host_->ChooseMenuCommand(CmdStop);
    ASSERT_TRUE(watcher.WaitForCount(1));
    EXPECT_TRUE(watcher.Seen()[0].question);
    EXPECT_EQ("This will turn off all advanced functions of clipboard.\n\rAre you sure you want to stop Quillory?",
              watcher.Texts()[0]);
  }
  Pump();
  EXPECT_TRUE(program.IsRunning());
  {
    testsupport::MessageBoxWatcher watcher(GetCurrentProcessId(), IDYES, 0, "Confirm please");
    host_->ChooseMenuCommand(CmdStop);
    ASSERT_TRUE(watcher.WaitForCount(1));
  }
  // Yes stops the program; the view then loses its source and part 0 falls back to the not-found
  // line.
  ASSERT_TRUE(WaitUntil([&] { return !program.IsRunning(); }, 20000));
  ASSERT_TRUE(WaitUntil([&] { return !b->Active(); }, 5000));
  EXPECT_EQ("Data source not found, start Quillory", StatusPart(0));
}

// Two files chosen at once are loaded in their order: the second ends on top and on the clipboard.
TEST_F(BoardProgramTest, TwoFilesChosenAreLoadedInOrder) {
  testsupport::ProgramUnderTest program("board-load-two");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, 10000));
  const LRESULT base = OwnerCount();
  auto copied = [&](LRESULT n) { return WaitUntil([&] { return OwnerCount() == base + n; }, 10000); };
  ASSERT_TRUE(testsupport::SetClipboardText("first file"));
  ASSERT_TRUE(copied(1));
  ASSERT_TRUE(testsupport::SetClipboardText("second file"));
  ASSERT_TRUE(copied(2));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "board two " + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string a = dir + "\\a.qlsi", b = dir + "\\b.qlsi";
  // a gets the older clip (row 1, first file) and b the newer one (row 0, second file).
  ASSERT_TRUE(SaveClip(1, a.c_str()));
  ASSERT_TRUE(SaveClip(0, b.c_str()));
  // Gone from the stack, so the loads add clips rather than bring up equal ones.
  SendMsgToOwner(WM_QL_DELETECLIP, 0, 0);
  SendMsgToOwner(WM_QL_DELETECLIP, 0, 0);
  ASSERT_TRUE(copied(0));
  ASSERT_TRUE(testsupport::SetClipboardText("on top before"));
  ASSERT_TRUE(copied(1));

  OpenBoard(0);
  TQuillBoard *board = Form();
  {
    // A multi-select answer: the folder, a newline, then each file name in quotes, in the order
    // they load.
    testsupport::FileDialogDriver dialog(GetCurrentProcessId(), "Open", dir + "\n\"a.qlsi\" \"b.qlsi\"");
    host_->ChooseMenuCommand(CmdLoadClipFrom);
    EXPECT_TRUE(dialog.WaitDone());
  }
  // base + 3 rows: the two loaded clips sit above on top before, and b, loaded last, is on top and
  // on the clipboard.
  ASSERT_TRUE(WaitUntil([&] { return ListView_GetItemCount(board->TheList()) == base + 3; }, 10000))
      << ListView_GetItemCount(board->TheList());
  EXPECT_EQ("second file", CellText(0, 0));
  EXPECT_EQ("first file", CellText(1, 0));
  EXPECT_EQ("on top before", CellText(2, 0));
  EXPECT_EQ("second file", testsupport::GetClipboardText());

  // A path the bridge cannot pass gets the owner's message from the view, and the loads stop there.
  const std::string c = dir + "\\c.qlsi";
  ASSERT_TRUE(SaveClip(2, c.c_str()));
  // The long name makes the path 276 characters: dir, a backslash, 270 - dir.size() x's and .qlsi,
  // which is past MAX_PATH.
  const std::string tooLong = dir + "\\" + std::string(270 - dir.size(), 'x') + ".qlsi";
  {
    testsupport::MessageBoxWatcher watcher(GetCurrentProcessId(), IDOK);
    // c holds on top before, which is already in the stack, so it comes up to row 0. The long path
    // then fails with a stop box and a is never loaded, as the unchanged second file, first file
    // order below shows.
    board->LoadClipFiles({c, tooLong, a});
    ASSERT_EQ(1u, watcher.Count());
    EXPECT_EQ("Can load clip from file:\n\r" + tooLong, watcher.Texts()[0]);
    EXPECT_TRUE(watcher.Seen()[0].stop);
  }
  ASSERT_TRUE(WaitUntil([&] { return CellText(0, 0) == "on top before"; }, 10000)) << CellText(0, 0);
  EXPECT_EQ("second file", CellText(1, 0));
  EXPECT_EQ("first file", CellText(2, 0));
  for (const std::string &f : {a, b, c}) DeleteFileA(f.c_str());
  RemoveDirectoryA(dir.c_str());
}

// A text clip file written here, as Quillory writes them.
bool WriteTextClipFile(const std::string &path, const std::string &text) {
  clipfile::OutRecord record;
  record.formatId = CF_TEXT;
  record.data = text.c_str();
  // The size counts the terminating zero after the text.
  record.dataSize = static_cast<uint32_t>(text.size() + 1);
  std::string bytes;
  // WriteClip passes its bytes through AppendToString into the string, and the file is written
  // only if encoding succeeds.
  if (!clipfile::WriteClip(&record, 1, clipfile::AppendToString, &bytes)) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // True only if the stream is still good after the write.
  return static_cast<bool>(out);
}

// Three hundred files chosen at once all load, in order; the stack keeps the last 256.
TEST_F(BoardProgramTest, HundredsOfChosenFilesAllLoad) {
  testsupport::ProgramUnderTest program("board-load-many");
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, 10000));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "board many " + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  constexpr int files = 300;
  std::string names = dir + "\n";
  for (int i = 0; i < files; ++i) {
    ASSERT_TRUE(WriteTextClipFile(dir + "\\" + std::to_string(i) + ".qlsi", "loaded " + std::to_string(i)));
    // Builds the answer dir, newline, "0.qlsi" "1.qlsi" and so on, with a space before every name
    // but the first.
    names += (i ? " \"" : "\"") + std::to_string(i) + ".qlsi\"";
  }
  OpenBoard(0);
  TQuillBoard *board = Form();
  {
    testsupport::FileDialogDriver dialog(GetCurrentProcessId(), "Open", names);
    host_->ChooseMenuCommand(CmdLoadClipFrom);
    EXPECT_TRUE(dialog.WaitDone(60000));
  }
  // Only the last 256 of the 300 stay, so row 0 is loaded 299 and row 255 is loaded 44.
  ASSERT_TRUE(WaitUntil([&] { return ListView_GetItemCount(board->TheList()) == 256 && CellText(0, 0) == "loaded 299"; },
                        60000))
      << ListView_GetItemCount(board->TheList()) << " " << CellText(0, 0);
  for (int row = 0; row < 256; ++row) ASSERT_EQ("loaded " + std::to_string(299 - row), CellText(row, 0)) << row;
  for (int i = 0; i < files; ++i) DeleteFileA((dir + "\\" + std::to_string(i) + ".qlsi").c_str());
  RemoveDirectoryA(dir.c_str());
}

TEST_F(BoardProgramTest, RunStartsQuilloryAndTheListFills) {
  testsupport::ProgramUnderTest program("board-run");
  // MainBinDir is where the view starts the program from, and the stored Paused value starts out
  // true.
  RegWriteString(QLRootHKey, QLEngineKey, "MainBinDir", true, program.Dir().c_str());
  RegWriteBool(QLRootHKey, QLClipperKey, "Paused", true, true);
  OpenBoard(0);
  TQuillBoard *b = Form();
  ASSERT_FALSE(b->Active());
  host_->ChooseMenuCommand(CmdRun);
  // Run has cleared the stored pause by the time the command returns, as the read right after it
  // shows.
  EXPECT_FALSE(RegReadBoolDef(QLRootHKey, QLClipperKey, "Paused", true));
  ASSERT_TRUE(WaitUntil([&] { return b->Active(); }, 20000));
  EXPECT_FALSE(b->Paused());
  ASSERT_TRUE(testsupport::SetClipboardText("after the start"));
  ASSERT_TRUE(WaitUntil([&] { return ListView_GetItemCount(b->TheList()) > 0 && CellText(0, 0) == "after the start"; }, 10000));
  EXPECT_EQ(0u, StatusPart(0).find("Clips in stack: "));
  // The program is unloaded, and the test waits for its running mutex to disappear, so it ends
  // with no instance left.
  EXPECT_TRUE(PostToRunningInstance(WM_QL_UNLOADAPP));
  ASSERT_TRUE(WaitUntil([] { return !testsupport::NamedMutexExists(QLRunningMutexName); }, 20000));
}

}  // namespace
}  // namespace foldertest

namespace foldertest {
namespace {

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  // Whole file as bytes, empty while the record does not exist yet.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A stand-in Quillory.exe in MainBinDir writes down the parameters the view starts it with.
TEST_F(BoardProgramTest, OnlineAndRunWhileNotRunningStartTheProgram) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "board stand-in " + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string exe = dir + "\\Quillory.exe";
  const std::string record = exe + ".txt";
  ASSERT_TRUE(CopyFileA((testsupport::TestExecutablesDir() + "\\ShellRecorder.exe").c_str(), exe.c_str(), FALSE));
  DeleteFileA(record.c_str());
  // The view starts Quillory.exe from MainBinDir, here the recorder copied into the temp folder,
  // which writes each start's parameters as a line to Quillory.exe.txt.
  RegWriteString(QLRootHKey, QLEngineKey, "MainBinDir", true, dir.c_str());
  OpenBoard(0);
  auto lines = [&] { return ReadAll(record); };
  host_->ChooseMenuCommand(CmdQuilloryOnline);
  // Online starts it with -HOMEPAGE; Run, with no parameters, adds an empty line.
  ASSERT_TRUE(WaitUntil([&] { return lines() == "-HOMEPAGE\n"; }, 10000)) << lines();
  host_->ChooseMenuCommand(CmdRun);
  ASSERT_TRUE(WaitUntil([&] { return lines() == "-HOMEPAGE\n\n"; }, 10000)) << lines();
  // Files chosen while Quillory is not running: it is started with the first.
  const std::string first = dir + "\\one.qlsi", second = dir + "\\two.qlsi";
  // The content does not matter, since only the start parameters are checked.
  for (const std::string &f : {first, second}) std::ofstream(f, std::ios::binary) << "x";
  {
    testsupport::FileDialogDriver dialog(GetCurrentProcessId(), "Open", dir + "\n\"one.qlsi\" \"two.qlsi\"");
    host_->ChooseMenuCommand(CmdLoadClipFrom);
    EXPECT_TRUE(dialog.WaitDone());
  }
  // Only the first chosen file is passed, as -LOADCLIP with its full path; the second is not.
  ASSERT_TRUE(WaitUntil([&] { return lines() == "-HOMEPAGE\n\n-LOADCLIP " + first + "\n"; }, 10000)) << lines();
  for (const std::string &f : {record, exe, first, second}) DeleteFileA(f.c_str());
  RemoveDirectoryA(dir.c_str());
}

}  // namespace
}  // namespace foldertest
