// Hostile peers of a running Quillory: random requests 1224-1241 (sent with a time-out, and
// posted) to the clips window directly and through Riverurov's exports, a viewer in another
// process that answers every stack notification by firing requests back, scribbles on
// Riverurov's mapping between rounds, and copies now and then. Nothing may write beside the
// answer buffers, and afterwards Quillory answers promptly, every clip record is sane, a fresh
// copy reads back byte-equal and it unloads cleanly. The seed is printed; QL_HOSTILE_SEED and
// QL_HOSTILE_REQUESTS repeat or lengthen a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "riverurov/RiverurovLayout.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TestViewer.h"
#include "tests/system/spine/SpineFixture.h"

namespace spine {
namespace {

using riverurov::TSharedLayout;

constexpr UINT FirstRequest = 1224, LastRequest = 1241;
constexpr size_t CanaryBytes = 16;
constexpr uint8_t Canary = 0xC3;

uint32_t EnvNumber(const char *name, uint32_t fallback) {
  const char *value = std::getenv(name);
  return value && *value ? static_cast<uint32_t>(std::strtoul(value, nullptr, 0)) : fallback;
}

// Small indexes, edges and anything at all, in about equal shares.
uint32_t Argument(std::mt19937 &rng) {
  static const uint32_t edges[] = {0, 1, 2, 255, 256, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF,
                                   65536, 8u << 20, (8u << 20) + 1};
  switch (rng() % 3) {
    case 0: return rng() % 8;
    case 1: return edges[rng() % (sizeof edges / sizeof edges[0])];
    default: return static_cast<uint32_t>(rng());
  }
}

TSharedLayout *Mapping() {
  auto *info = static_cast<uint8_t *>(GetClipInfoBufPtr());
  return info ? reinterpret_cast<TSharedLayout *>(info - offsetof(TSharedLayout, ClipInfo)) : nullptr;
}

void SetCanary(uint8_t *at) { std::memset(at, Canary, CanaryBytes); }
bool CanaryIntact(const uint8_t *at) {
  for (size_t i = 0; i < CanaryBytes; ++i)
    if (at[i] != Canary) return false;
  return true;
}

class HostilePeerTest : public RunningProgramTest {};

TEST_F(HostilePeerTest, RandomRequestsScribblesAndNestedRequestsLeaveQuilloryWhole) {
  const uint32_t seed = EnvNumber("QL_HOSTILE_SEED", GetTickCount());
  const uint32_t requests = EnvNumber("QL_HOSTILE_REQUESTS", 1500);
  std::printf("hostile peers: seed %u, %u requests\n", seed, requests);
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);

  TSharedLayout *shared = Mapping();
  ASSERT_NE(shared, nullptr);
  const uint32_t ownerWnd = shared->OwnerWnd, ownerProcess = shared->OwnerProcessId;
  const std::string folder = MakeTempDir("hostile");
  const std::string savePath = folder + "\\saved.clip";

  // Some clips to work on: texts and a picture.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(SetClipboardText("clip " + std::to_string(i)));
    ASSERT_TRUE(WaitUntil([&] { return TopClipText() == "clip " + std::to_string(i); }, Patience));
  }
  MessageBoxWatcher boxes(program->ProcessId(), IDOK);
  // In a process of its own, as any other program's viewer.
  testsupport::TestViewerProcess firing;
  ASSERT_TRUE(firing.Start("--fire-back " + std::to_string((seed ^ 0x5EED) | 1)));

  std::vector<uint8_t> buffer(PreviewRecordSize);
  std::vector<uint8_t> brick;
  int canaryFaults = 0, sent = 0, unanswered = 0;
  for (uint32_t n = 0; n < requests; ++n) {
    if (n % 100 == 0) {
      // Between rounds: scribble on the header and the viewer table, copy now and then, and put
      // the owner back so that the exports keep reaching it.
      for (int k = 0; k < 8; ++k) {
        auto *header = reinterpret_cast<uint32_t *>(shared);
        header[rng() % (offsetof(TSharedLayout, Text) / 4)] = Argument(rng);
      }
      shared->OwnerWnd = ownerWnd;
      shared->OwnerProcessId = ownerProcess;
      if (n % 300 == 0) SetClipboardText("copied in round " + std::to_string(n / 100));
    }
    const UINT msg = FirstRequest + rng() % (LastRequest - FirstRequest + 1);
    const uint32_t w = Argument(rng), l = Argument(rng);
    switch (rng() % 4) {
      case 0:
      case 1: {  // sent directly, with the canary of the buffer it may write
        uint8_t *canary = nullptr;
        if (msg == 1226) canary = shared->Preview;  // right after the clip info
        if (msg == 1231) canary = reinterpret_cast<uint8_t *>(shared->TargetPath);
        if (msg == 1238) canary = shared->Padding + sizeof shared->Padding - CanaryBytes;
        if (canary) SetCanary(canary);
        DWORD_PTR ignored;
        if (!SendMessageTimeoutA(clips, msg, w, l, SMTO_NORMAL, 5000, &ignored)) ++unanswered;
        if (canary && !CanaryIntact(canary)) {
          ++canaryFaults;
          ADD_FAILURE() << "request " << msg << " (" << w << ", " << l << ") wrote beside its buffer";
        }
        if (msg == 1231) std::strcpy(shared->TargetPath, savePath.c_str());
        ++sent;
        break;
      }
      case 2:  // posted
        PostMessageA(clips, msg, w, l);
        break;
      default:  // through Riverurov's exports
        switch (rng() % 8) {
          case 0: GetClipInfo(w % 8, buffer.data()); break;
          case 1: GetClipPreviewData(w % 8, l, buffer.data()); break;
          case 2: {
            brick.resize(rng() % 70000);
            GetBrickData(w % 8, l % 4, static_cast<DWORD>(brick.size()), brick.data());
            break;
          }
          case 3: FindBrickFormat(w, l); break;
          case 4: SaveClip(w % 8, savePath.c_str()); break;
          case 5: LoadClip(rng() % 2 ? savePath.c_str() : (folder + "\\missing.clip").c_str(), rng() % 2); break;
          case 6: SendMsgToOwner(msg, w, l); break;
          default: PostMsgToOwner(msg, w, l); break;
        }
    }
    if (!program->IsRunning()) break;
  }
  ASSERT_TRUE(program->IsRunning()) << "Quillory ended during the run";
  EXPECT_EQ(canaryFaults, 0);
  const int fired = static_cast<int>(firing.Ask(testsupport::TestViewerFired));
  std::printf("%d sent, %d not answered in time, %d fired back, %zu boxes closed\n", sent, unanswered, fired,
              boxes.Count());
  EXPECT_GT(fired, 0) << "no request came back from inside a notification";
  // Its deletes and activations would race with the checks below.
  EXPECT_TRUE(firing.Stop());

  // Afterwards: prompt, sane, still capturing, and it unloads cleanly.
  shared->OwnerWnd = ownerWnd;
  shared->OwnerProcessId = ownerProcess;
  DWORD_PTR count = 0;
  ASSERT_TRUE(WaitUntil([&] { return SendMessageTimeoutA(clips, 1225, 0, 0, SMTO_NORMAL, 1000, &count) != 0; }, Patience));
  ASSERT_LE(count, 256u);
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE("clip " + std::to_string(i));
    std::memset(shared->ClipInfo, 0xEE, ClipInfoRecordSize);
    ASSERT_NE(AskOwner(clips, 1226, i), -2);
    TClipInfoRecord record;
    std::memcpy(&record, shared->ClipInfo, sizeof record);
    EXPECT_EQ(shared->ClipInfo[ClipInfoTextLastByte], 0);
    uint64_t total = 0;
    for (uint32_t b = 0; b < record.BrickCount; ++b) {
      EXPECT_NE(AskOwner(clips, 1235, i, b), 0) << "brick " << b;
      total += static_cast<uint32_t>(AskOwner(clips, 1236, i, b));
    }
    EXPECT_EQ(AskOwner(clips, 1235, i, record.BrickCount), 0);
    EXPECT_EQ(total, record.TotalSize);
  }
  AskOwner(clips, 1234, 0);  // the Default profile keeps text
  std::string fresh = "fresh copy after the hostile run";
  for (int i = 0; i < 64; ++i) fresh += static_cast<char>('a' + rng() % 26);
  ASSERT_TRUE(SetClipboardText(fresh));
  ASSERT_TRUE(WaitUntil([&] { return TopClipText() == fresh; }, Patience));
  const LONG textBrick = FindBrickFormat(0, CF_TEXT);
  ASSERT_GE(textBrick, 0);
  std::vector<char> back(fresh.size() + 1);
  ASSERT_TRUE(GetBrickData(0, textBrick, static_cast<DWORD>(back.size()), back.data()));
  EXPECT_EQ(std::string(back.data(), fresh.size() + 1), Text0(fresh));

  const RunResult unload = program->RunSecondInstance("-UNLOAD");
  EXPECT_TRUE(unload.finished);
  EXPECT_EQ(unload.exitCode, 0u);
  EXPECT_TRUE(WaitUntil([&] { return !program->IsRunning(); }, Patience));
  EXPECT_EQ(program->ExitCode(), 0u);
  RemoveTree(folder);
}

}  // namespace
}  // namespace spine
