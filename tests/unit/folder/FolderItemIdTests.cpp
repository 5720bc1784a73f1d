// Item IDs of every shape against every method that takes one: board items by name, everything
// else board 0 ("Work stack"), and never a read past the item's bytes (each item ends right before
// a no-access page).
#include <cstring>
#include <memory>

#include "folder/QFBoardIds.h"
#include "folder/QFBoards.h"
#include "folder/QF_Root.h"
#include "tests/unit/folder/FolderFixture.h"

namespace foldertest {
namespace {

struct ItemCase {
  const char *label;
  std::string bytes;  // empty: the null item ID
  int board;
};

std::vector<ItemCase> ItemCases() {
  // 9 name bytes plus 53 'x' make 62 bytes with no NUL. Under size 64 the name runs to the end of
  // its field without a terminator.
  std::string riverurovJunk = "Riverurov" + std::string(62 - 9, 'x');
  std::string riverurovSizedSixty = BoardItemBytes("Riverurov");
  // A well-formed Riverurov item whose size field says 60 instead of 64. It must still fall back
  // to board 0.
  riverurovSizedSixty[0] = 60;
  return {
      {"valid Clipboard", BoardItemBytes("Clipboard"), 0},
      {"valid Riverurov", BoardItemBytes("Riverurov"), 1},
      {"null", "", 0},
      {"empty", ItemBytes(0, "", false), 0},
      {"short", ItemBytes(10, std::string("Riverur\0", 8)), 0},
      {"size sixty", riverurovSizedSixty, 0},
      {"long", ItemBytes(70, std::string("Riverurov") + std::string(70 - 2 - 9, '\0')), 0},
      {"unknown name", BoardItemBytes("Scratchpad"), 0},
      {"unterminated name", ItemBytes(64, riverurovJunk), 0},
      {"other case", BoardItemBytes("riverurov"), 0},
      {"two levels", BoardItemBytes("Riverurov").substr(0, 64) + BoardItemBytes("Riverurov"), 0},
  };
}

// Every case gets a fresh guarded copy that is freed at the end of its iteration. The null case
// passes a null pointer instead.
class ItemIdTable : public FolderTest {
 protected:
  // Runs check for every case with the item placed against the guard page.
  template <class Check>
  void ForEachCase(Check check) {
    for (const ItemCase &c : ItemCases()) {
      SCOPED_TRACE(c.label);
      std::unique_ptr<GuardedBytes> guarded;
      LPCITEMIDLIST id = nullptr;
      if (!c.bytes.empty()) {
        guarded = std::make_unique<GuardedBytes>(c.bytes);
        id = static_cast<LPCITEMIDLIST>(guarded->Get());
      }
      check(c, id);
    }
  }
};

TEST_F(ItemIdTable, LookupBoardNamesBoardsAndFallsBackToWorkStack) {
  ForEachCase([](const ItemCase &c, LPCITEMIDLIST id) { EXPECT_EQ(c.board, LookupBoard(id)); });
}

TEST_F(ItemIdTable, DisplayNamesOfRootAndBoardFolder) {
  TComPtr<IShellFolder> board;
  // The board folder for board 1 must name every item exactly as the root does.
  ASSERT_EQ(S_OK, CreateBoardFolder(1, IID_IShellFolder, reinterpret_cast<void **>(board.Put())));
  ForEachCase([&](const ItemCase &c, LPCITEMIDLIST id) {
    EXPECT_EQ(Boards[c.board].Caption, NameOf(root_.Get(), id));
    EXPECT_EQ(Boards[c.board].Caption, NameOf(board.Get(), id));
  });
}

TEST_F(ItemIdTable, CompareAttributesIconsAndBinding) {
  const std::string riverurov = BoardItemBytes("Riverurov");
  const auto *river = reinterpret_cast<LPCITEMIDLIST>(riverurov.data());
  ForEachCase([&](const ItemCase &c, LPCITEMIDLIST id) {
    const HRESULT cmp = root_->CompareIDs(0, id, river);
    EXPECT_TRUE(SUCCEEDED(cmp));
    // The compare code sits in the low 16 bits. Read as a short, it is 0 for a Riverurov item and
    // -1 for anything that falls back to board 0.
    EXPECT_EQ(c.board == 1 ? 0 : -1, static_cast<short>(HRESULT_CODE(cmp)));

    // Both bits are asked for, but only SFGAO_FOLDER may come back, for every shape of ID.
    SFGAOF flags = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
    EXPECT_EQ(S_OK, root_->GetAttributesOf(1, &id, &flags));
    EXPECT_EQ(static_cast<SFGAOF>(SFGAO_FOLDER), flags);

    TComPtr<IExtractIconA> icon;
    ASSERT_EQ(S_OK, root_->GetUIObjectOf(nullptr, 1, &id, IID_IExtractIconA, nullptr,
                                         reinterpret_cast<void **>(icon.Put())));
    char file[MAX_PATH] = "";
    int index = -1;
    // outFlags is preset to 99 and index to -1, so the checks show both were written.
    UINT outFlags = 99;
    ASSERT_EQ(S_OK, icon->GetIconLocation(0, file, MAX_PATH, &index, &outFlags));
    EXPECT_EQ(Boards[c.board].IconIndex, index);
    EXPECT_EQ(0u, outFlags);

    TComPtr<IShellFolder> bound;
    EXPECT_EQ(S_OK, root_->BindToObject(id, nullptr, IID_IShellFolder,
                                        reinterpret_cast<void **>(bound.Put())));
    EXPECT_TRUE(bound);
  });
}

// Each board's ID must carry size 64, low byte first, then its name, then zeros through byte 65.
// Indices outside the boards, 2 and -1, give null.
TEST(BoardItemIdLayout, MadeZeroFilledWithNameAndTerminator) {
  LoadFolderServer();
  for (int board = 0; board < BoardCount; ++board) {
    LPITEMIDLIST id = MakeBoardItemId(board);
    ASSERT_NE(nullptr, id);
    const auto *bytes = reinterpret_cast<const unsigned char *>(id);
    EXPECT_EQ(64, bytes[0] | (bytes[1] << 8));
    EXPECT_STREQ(Boards[board].Name, reinterpret_cast<const char *>(bytes + 2));
    for (size_t i = 2 + std::strlen(Boards[board].Name); i < 66; ++i) EXPECT_EQ(0, bytes[i]) << i;
    FreeItemId(id);
  }
  EXPECT_EQ(nullptr, MakeBoardItemId(2));
  EXPECT_EQ(nullptr, MakeBoardItemId(-1));
}

TEST_F(FolderTest, NullItemArraysWithACountAreRefused) {
  SFGAOF flags = SFGAO_FOLDER;
  EXPECT_EQ(E_INVALIDARG, root_->GetAttributesOf(1, nullptr, &flags));
  EXPECT_EQ(S_OK, root_->GetAttributesOf(0, nullptr, &flags));
  EXPECT_EQ(static_cast<SFGAOF>(SFGAO_FOLDER), flags);  // count 0 leaves the flags alone
  // out starts non-null so the check shows a refused call clears it.
  void *out = reinterpret_cast<void *>(1);
  EXPECT_EQ(E_INVALIDARG, root_->GetUIObjectOf(nullptr, 1, nullptr, IID_IExtractIconA, nullptr, &out));
  EXPECT_EQ(nullptr, out);
  // A null flags pointer gives E_POINTER even with count 0, and so does a null STRRET.
  EXPECT_EQ(E_POINTER, root_->GetAttributesOf(0, nullptr, nullptr));
  EXPECT_EQ(E_POINTER, root_->GetDisplayNameOf(nullptr, SHGDN_NORMAL, nullptr));
}

}  // namespace
}  // namespace foldertest
