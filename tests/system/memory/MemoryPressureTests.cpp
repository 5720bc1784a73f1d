// A running Quillory under memory pressure: 256 clips of nearly 8 MiB all fit (the program is
// large-address-aware), and with its address space squeezed from outside every capture is kept
// whole or refused whole, putting a clip back fails without touching clipboard or stack, and
// once the space is back it captures, puts back and saves as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/registry.h"
#include "settings/props.h"
#include "engine/ClipFile.h"
#include "tests/support/KeysMaster.h"
#include "tests/support/Typist.h"
#include "tests/system/spine/SpineFixture.h"

namespace spine {
namespace {

constexpr char PropertiesKey[] = "Software\\Tallowmere team\\Quillory\\Properties";
constexpr uint32_t MiB = 1048576;
// A significant registered format: distinct bytes make distinct clips, and clips of it are saved.
constexpr char BigFormatName[] = "HTML Format";

// Distinct bytes for every seed, cheap to make and to check at any offset.
uint8_t PatternByte(uint32_t seed, uint32_t at) {
  const uint32_t word = (seed * 0x9E3779B9u) ^ ((at / 4) * 0x01000193u + seed);
  return static_cast<uint8_t>(word >> (8 * (at % 4)));
}

Bytes Pattern(uint32_t seed, uint32_t size) {
  Bytes bytes(size, '\0');
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(PatternByte(seed, i));
  return bytes;
}

// Reserves another process's address space from outside, so that it runs short of memory. The
// system picks the places, as it does for the program's own allocations: under Wine part of the
// upper space of a large-address-aware process is not reported free and is still handed out.
class AddressSqueeze {
 public:
  explicit AddressSqueeze(DWORD processId)
      : process_(OpenProcess(PROCESS_VM_OPERATION | PROCESS_QUERY_INFORMATION, FALSE, processId)) {}
  ~AddressSqueeze() {
    Release();
    if (process_) CloseHandle(process_);
  }
  bool Opened() const { return process_ != nullptr; }

  // Takes every piece of at least `least` bytes.
  uint64_t TakeAll(size_t least) {
    uint64_t taken = 0;
    for (size_t size = 256 * 1048576; size >= least; size /= 4) {
      while (void *p = VirtualAllocEx(process_, nullptr, size, MEM_RESERVE, PAGE_NOACCESS)) {
        reserved_.push_back({p, size});
        taken += size;
      }
    }
    return taken;
  }
  // Takes everything, then gives back about `keep` bytes in the largest pieces.
  void SqueezeTo(uint64_t keep) {
    TakeAll(65536);
    std::sort(reserved_.begin(), reserved_.end(), [](const Block &a, const Block &b) { return a.size > b.size; });
    uint64_t given = 0;
    for (auto it = reserved_.begin(); it != reserved_.end();) {
      if (given + it->size <= keep) {
        VirtualFreeEx(process_, it->base, 0, MEM_RELEASE);
        given += it->size;
        it = reserved_.erase(it);
      } else {
        ++it;
      }
    }
    given_ = given;
  }
  uint64_t Given() const { return given_; }
  void Release() {
    for (const Block &b : reserved_) VirtualFreeEx(process_, b.base, 0, MEM_RELEASE);
    reserved_.clear();
  }

 private:
  struct Block {
    void *base;
    size_t size;
  };
  HANDLE process_;
  std::vector<Block> reserved_;
  uint64_t given_ = 0;
};

class MemoryPressureTest : public RunningProgramTest {
 protected:
  void SetUp() override {
    RunningProgramTest::SetUp();
    if (HasFatalFailure()) return;
    viewer = std::make_unique<SpineViewer>();
    big = RegisterFormat(BigFormatName);
  }
  void TearDown() override {
    viewer.reset();
    RunningProgramTest::TearDown();
  }

  // Copies `bytes` as the big format and waits until the engine has taken it (whole or refused).
  ::testing::AssertionResult CopyBig(const Bytes &bytes) {
    const int before = viewer->Received(WM_QL_STACKCHANGED);
    if (!SetClipboardFormats({{big, bytes}})) return ::testing::AssertionFailure() << "could not copy";
    if (!WaitUntil([&] { return viewer->Received(WM_QL_STACKCHANGED) > before; }, Patience))
      return ::testing::AssertionFailure() << "no capture (Quillory " << (program->IsRunning() ? "running" : "ended")
                                           << ", " << AskOwner(clips, WM_QL_GETCLIPSCOUNT) << " clips)";
    return ::testing::AssertionSuccess();
  }
  TClipInfoRecord Info(uint32_t index) {
    if (auto record = ClipInfoThroughBridge(index)) return *record;
    TClipInfoRecord none{};
    none.Flags = 0xFFFFFFFF;  // no answer: neither a whole nor a refused clip
    return none;
  }
  // `count` bytes of brick 0 of a clip from `offset`, through the owner's own requests.
  Bytes BrickBytes(uint32_t clip, uint32_t offset, uint32_t count) {
    AskOwner(clips, WM_QL_SEEKBRICK, clip, 0);
    auto *buffer = static_cast<const char *>(GetBrickDataBufPtr());
    std::memset(GetBrickDataBufPtr(), 0xEE, count);
    AskOwner(clips, WM_QL_GETBRICKDATA, offset, count);
    return Bytes(buffer, count);
  }
  // Clip `index` holds the pattern of `seed` in `size` bytes: size and 16 bytes at either end.
  ::testing::AssertionResult HoldsPattern(uint32_t index, uint32_t seed, uint32_t size) {
    const TClipInfoRecord info = Info(index);
    if (info.Flags != 0 || info.BrickCount != 1 || info.TotalSize != size)
      return ::testing::AssertionFailure() << "clip " << index << ": flags " << info.Flags << ", "
                                           << info.BrickCount << " bricks, " << info.TotalSize << " bytes";
    for (uint32_t offset : {0u, size - 16}) {
      Bytes expected(16, '\0');
      for (uint32_t i = 0; i < 16; ++i) expected[i] = static_cast<char>(PatternByte(seed, offset + i));
      if (BrickBytes(index, offset, 16) != expected)
        return ::testing::AssertionFailure() << "clip " << index << ": other bytes at " << offset;
    }
    return ::testing::AssertionSuccess();
  }

  // The same failure met from the keyboard: with the pop-up showing a big clip, Shift+Insert is
  // swallowed (the system's beep is all the user gets) instead of pasting whatever the clipboard
  // holds, and clipboard and stack stay as they are.
  void ExpectPasteKeyRefused(uint32_t shownSeed, uint32_t size) {
    MonitorBlockView block;
    ASSERT_TRUE(WaitUntil([&] { return block.Read().masterProcessId == program->ProcessId(); }, Patience));
    Typist typist;
    ASSERT_TRUE(typist.Started());
    ASSERT_TRUE(typist.Focus());
    auto ups = [&] { return typist.Events(WM_KEYUP).size(); };
    auto downsOf = [&](WORD vk) {
      std::size_t n = 0;
      for (const TypistEvent &e : typist.Events(WM_KEYDOWN)) n += e.wParam == vk;
      return n;
    };
    std::string shown;
    auto popupShows = [&](const std::string &start) {
      HWND w = FindProcessWindow(program->ProcessId(), "TICanFly");
      char text[256] = "";
      if (w && IsWindowVisible(w)) GetWindowTextA(w, text, sizeof text);
      shown = w ? (IsWindowVisible(w) ? text : "(hidden)") : "(no window)";
      return shown.rfind(start, 0) == 0;
    };
    auto tap = [&](WORD vk) {
      const std::size_t before = ups();
      ASSERT_TRUE(KeyDown(vk));
      ASSERT_TRUE(KeyUp(vk));
      ASSERT_TRUE(WaitUntil([&] { return ups() > before; }, Patience)) << vk;
    };
    const DWORD sequence = GetClipboardSequenceNumber();
    const uint32_t count = Count();
    ASSERT_TRUE(KeyDown(VK_SHIFT));
    const std::string second = "Clip 2 of " + std::to_string(count);
    EXPECT_TRUE(WaitUntil([&] { return popupShows("Clip 1 of "); }, Patience)) << "pop-up: " << shown;
    tap(VK_RIGHT);
    EXPECT_TRUE(WaitUntil([&] { return popupShows(second); }, Patience)) << "pop-up: " << shown;
    tap(VK_INSERT);
    Sleep(300);  // a paste or a write would have been seen by now; nothing else to wait for
    KeyUp(VK_SHIFT);
    EXPECT_EQ(downsOf(VK_INSERT), 0u) << "the paste key reached the application";
    EXPECT_TRUE(typist.Pastes().empty());
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    EXPECT_EQ(Count(), count);
    EXPECT_EQ(Info(0).Flags, 1u);
    EXPECT_TRUE(HoldsPattern(1, shownSeed, size));
  }

  std::unique_ptr<SpineViewer> viewer;
  UINT big = 0;
};

TEST_F(MemoryPressureTest, TwoHundredFiftySixClipsOfEightMebibytesAreAllKept) {
  constexpr uint32_t size = 8 * MiB - 1024;
  for (uint32_t seed = 1; seed <= 256; ++seed) {
    ASSERT_TRUE(CopyBig(Pattern(seed, size))) << "copy " << seed;
    ASSERT_EQ(Info(0).TotalSize, size) << "copy " << seed << " flags " << Info(0).Flags;
  }
  ASSERT_EQ(Count(), 256u);
  // Beyond 2^31 - 1 is not reached here, but the sum is read as the unsigned value it is.
  EXPECT_EQ(static_cast<uint32_t>(AskOwner(clips, WM_QL_GETMEMORYUSED)), 256u * size);
  for (uint32_t index = 0; index < 256; ++index) EXPECT_TRUE(HoldsPattern(index, 256 - index, size));
}

TEST_F(MemoryPressureTest, SqueezedCapturesAreWholeOrRefusedAndAllRecovers) {
  constexpr uint32_t size = 7 * MiB;
  // The squeezed clips must be saved at exit to be read back.
  ASSERT_TRUE(program->Stop());
  RegWriteBool(HKEY_LOCAL_MACHINE, PropertiesKey, "LimitClipsSizeOnSave", true, false);
  SetPropInt(nullptr, "ClipperActivationDelay", 300);
  ASSERT_TRUE(program->Start());
  ASSERT_TRUE(WaitUntil([&] { return (clips = ClipsWindowOf(program->ProcessId())) != nullptr; }, Patience));
  // The bridge goes active after the engine joined the clipboard's viewers: copies are seen from then on.
  ASSERT_TRUE(WaitUntil([] { return RiverurovIsActive() != FALSE; }, Patience));
  viewer = std::make_unique<SpineViewer>();

  AddressSqueeze squeeze(program->ProcessId());
  ASSERT_TRUE(squeeze.Opened());
  squeeze.SqueezeTo(150ull * MiB);
  std::printf("Quillory's address space squeezed to the %llu MiB given back\n",
              static_cast<unsigned long long>(squeeze.Given() / MiB));
  std::vector<uint32_t> kept;  // seeds, oldest first
  bool refused = false;
  for (uint32_t seed = 1; seed <= 60 && !refused; ++seed) {
    ASSERT_TRUE(CopyBig(Pattern(seed, size))) << "copy " << seed;
    const TClipInfoRecord top = Info(0);
    if (top.Flags & 1) {
      // Refused whole: flagged, nothing of the copy kept.
      EXPECT_EQ(top.BrickCount, 0u);
      EXPECT_EQ(top.TotalSize, 0u);
      refused = true;
    } else {
      ASSERT_TRUE(HoldsPattern(0, seed, size)) << "copy " << seed << " is neither whole nor refused";
      kept.push_back(seed);
    }
  }
  std::printf("%zu copies of 7 MiB kept before the refusal\n", kept.size());
  ASSERT_TRUE(refused) << "60 copies of 7 MiB fitted: the squeeze did not work";
  ASSERT_GE(kept.size(), 2u);
  // Earlier clips are intact below the refused one.
  for (size_t k = 0; k < kept.size(); ++k)
    EXPECT_TRUE(HoldsPattern(1 + static_cast<uint32_t>(kept.size() - 1 - k), kept[k], size));

  // Nothing of 7 MiB can be had now: putting a big clip back must fail and change nothing. Pieces
  // below 4 MiB stay free, so that the pop-up still finds room for its picture.
  squeeze.TakeAll(4 * MiB);
  const DWORD sequence = GetClipboardSequenceNumber();
  const uint32_t count = Count();
  AskOwner(clips, WM_QL_ACTIVATECLIP, 1);
  Sleep(300);  // a write would have been seen by now; nothing else to wait for
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
  EXPECT_EQ(Count(), count);
  EXPECT_EQ(Info(0).Flags, 1u);
  EXPECT_TRUE(HoldsPattern(1, kept.back(), size));
  ExpectPasteKeyRefused(kept.back(), size);

  // Room again: a small copy is kept, an earlier big clip goes back byte for byte.
  squeeze.Release();
  ASSERT_TRUE(SetClipboardText("after the squeeze"));
  ASSERT_TRUE(WaitUntil([&] { return TopClipText() == "after the squeeze"; }, Patience));
  EXPECT_EQ(Count(), kept.size() + 1);  // the refused clip went with that capture
  const uint32_t earlier = kept[kept.size() - 2];
  ASSERT_TRUE(HoldsPattern(2, earlier, size));
  AskOwner(clips, WM_QL_ACTIVATECLIP, 2);
  ASSERT_TRUE(WaitUntil([&] { return GetClipboardFormat(big).value_or("").size() == size; }, Patience));
  EXPECT_TRUE(GetClipboardFormat(big).value_or("") == Pattern(earlier, size));
  EXPECT_TRUE(HoldsPattern(0, earlier, size));

  // It still unloads cleanly, and the stack it saves reads back.
  const uint32_t saved = std::min<uint32_t>(Count(), 10);  // the default SaveClipsMaxCount
  const RunResult unload = program->RunSecondInstance("-UNLOAD");
  EXPECT_TRUE(unload.finished);
  EXPECT_EQ(unload.exitCode, 0u);
  ASSERT_TRUE(WaitUntil([&] { return !program->IsRunning(); }, Patience));
  EXPECT_EQ(program->ExitCode(), 0u);
  const std::string folder = program->Dir() + "\\ClipsStack";
  for (uint32_t position = 0; position < saved; ++position) {
    TMultyClip clip;
    ASSERT_TRUE(ReadClipFile(clip, StackFileName(folder, position).c_str())) << "stack file " << position;
    if (position == 0) {
      ASSERT_EQ(clip.TotalSize, size);
      EXPECT_EQ(Bytes(static_cast<const char *>(clip.FirstBrick->Data), size), Pattern(earlier, size));
    }
  }
  EXPECT_EQ(GetFileAttributesA(StackFileName(folder, saved).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace spine
