/*
 * Tests TRecordsStore: a list of note texts with one current note shown in an editor, a trash
 * list, modified flags and a read-only mode. A fixture joins the store to a FakeRecordsHost, which
 * stands in for the editor and counts what the store asks of it: limit messages, refreshes, timer
 * arming and notes shown in front. Most tests each pin one behaviour. The last test runs thousands
 * of random operations on both the store and SlotModel, a plain model built from slots and an
 * order, and after every step compares counts, the current note, the editor, the flags and every
 * text.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "notes/RecordsStore.h"
#include "tests/unit/records/FakeRecordsHost.h"

using recordstest::FakeRecordsHost;

namespace {

class RecordsStoreTest : public ::testing::Test {
 protected:
  // host is declared before store, so it exists when the store is built from it; the back pointer
  // can only be set once the store exists.
  RecordsStoreTest() : store(host) { host.store = &store; }

  // Records a..: a store holding exactly these texts, record 0 current.
  void Fill(const std::vector<std::string> &texts) {
    // LoadNotes refreshes the host and arms its timer, so the host is then replaced by a fresh one
    // to zero those counters; the replacement loses the back pointer, which is set again. Record 0
    // is current, so the editor shows texts[0], or "" when texts is empty.
    store.LoadNotes(texts);
    host = FakeRecordsHost{};
    host.store = &store;
    host.editorText = texts.empty() ? "" : texts[0];
  }
  // Goes through GetNoteText, so the current note is taken from the editor while the editor is
  // modified.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < store.NotesCount(); ++i) texts.push_back(store.GetNoteText(i));
    return texts;
  }
  std::vector<std::string> Trash() {
    std::vector<std::string> trash;
    for (int i = 0; i < store.TrashCount(); ++i) trash.push_back(store.GetTrashText(i));
    return trash;
  }

  FakeRecordsHost host;
  TRecordsStore store;
};

using Strings = std::vector<std::string>;

TEST_F(RecordsStoreTest, StartsWithOneEmptyRecord) {
  EXPECT_EQ(store.NotesCount(), 1);
  EXPECT_EQ(store.CurrentNote(), 0);
  EXPECT_EQ(Texts(), Strings{""});
  EXPECT_EQ(store.TrashCount(), 0);
}

TEST_F(RecordsStoreTest, DeletingTheOnlyRecordEmptiesIt) {
  Fill({"only"});
  // The only note is emptied rather than removed, so the count never drops to zero; its text still
  // goes to the trash and sets both modified bits.
  store.DeleteNote(0, true);
  EXPECT_EQ(Texts(), Strings{""});
  EXPECT_EQ(host.editorText, "");
  EXPECT_EQ(Trash(), Strings{"only"});
  EXPECT_EQ(store.ModifiedFlags(), ModifiedNotes | ModifiedTrash);
}

TEST_F(RecordsStoreTest, DeletingTheCurrentRecordSelectsTheNextOrTheOneBefore) {
  Fill({"a", "b", "c"});
  store.SelectNote(1, true, false);
  // Deleting current note 1 of 3 moves to the next one, "c", which then sits at index 1. Deleting
  // the current last note moves back to the one before it. With toTrash false the trash stays
  // empty.
  store.DeleteNote(1, false);
  EXPECT_EQ(Texts(), (Strings{"a", "c"}));
  EXPECT_EQ(store.CurrentNote(), 1);
  EXPECT_EQ(host.editorText, "c");

  store.DeleteNote(1, false);  // the current last record
  EXPECT_EQ(Texts(), Strings{"a"});
  EXPECT_EQ(store.CurrentNote(), 0);
  EXPECT_EQ(host.editorText, "a");
  EXPECT_EQ(store.TrashCount(), 0);
}

TEST_F(RecordsStoreTest, DeletingToTrashTakesTheEditorsLiveText) {
  Fill({"a", "b"});
  host.Type("a, edited");
  // The trash receives the typed text, not the stored "a".
  store.DeleteNote(0, true);
  EXPECT_EQ(Trash(), Strings{"a, edited"});
  EXPECT_EQ(Texts(), Strings{"b"});
  EXPECT_EQ(host.editorText, "b");
}

TEST_F(RecordsStoreTest, InsertingAtTheCurrentPositionKeepsShowingTheSameRecord) {
  Fill({"a", "b"});
  store.SelectNote(1, true, false);
  host.Type("b, typed");
  // Inserting at position 1 while note 1 is current moves that note to index 2 and keeps it in the
  // editor, unsaved edits included. No note is shown in front.
  ASSERT_TRUE(store.InsertNote(1, "new"));
  EXPECT_EQ(store.CurrentNote(), 2);
  EXPECT_EQ(host.editorText, "b, typed");
  EXPECT_EQ(Texts(), (Strings{"a", "new", "b, typed"}));
  EXPECT_EQ(host.shownInFront, 0);
}

TEST_F(RecordsStoreTest, InsertAndShowPutsTheNewRecordInFront) {
  Fill({"a", "b"});
  store.SelectNote(1, true, false);
  host.Type("b2");
  // The new note becomes current at 1. StoredNoteText reads the saved text rather than the editor,
  // so "b2" proves the edits were saved when the editor switched.
  ASSERT_TRUE(store.InsertAndShowNote(1, "x"));
  EXPECT_EQ(store.CurrentNote(), 1);
  EXPECT_EQ(host.editorText, "x");
  EXPECT_EQ(store.StoredNoteText(2), "b2");  // edits kept
  EXPECT_EQ(host.shownInFront, 1);
}

TEST_F(RecordsStoreTest, AppendReusesABlankLastRecord) {
  // A last note made only of blanks is overwritten and selected. Once "x" is last, the next append
  // adds a new note.
  Fill({"a", " \t\r\n"});
  ASSERT_TRUE(store.AppendNote("x"));
  EXPECT_EQ(Texts(), (Strings{"a", "x"}));
  EXPECT_EQ(store.CurrentNote(), 1);
  ASSERT_TRUE(store.AppendNote("y"));
  EXPECT_EQ(Texts(), (Strings{"a", "x", "y"}));
  EXPECT_EQ(store.CurrentNote(), 2);
}

TEST_F(RecordsStoreTest, EveryInsertionAtTheLimitShowsOneMessageAndChangesNothing) {
  Strings full(MaxNotesCount, "r");
  Fill(full);
  // Adding one trash entry lets RestoreFromTrash fail on the limit and not on an empty trash.
  store.AddToTrash("t");
  const int trash = store.TrashCount();
  // Each case resets limitMessages, then checks for a false return, exactly one message, and
  // unchanged counts and current note.
  struct Case {
    const char *name;
    std::function<bool()> insert;
  } const cases[] = {
      {"InsertNote", [&] { return store.InsertNote(0, "x"); }},
      {"InsertAndShowNote", [&] { return store.InsertAndShowNote(5, "x"); }},
      {"AppendNote", [&] { return store.AppendNote("x"); }},
      {"RestoreFromTrash", [&] { return store.RestoreFromTrash(0, 0); }},
  };
  for (const Case &c : cases) {
    host.limitMessages = 0;
    EXPECT_FALSE(c.insert()) << c.name;
    EXPECT_EQ(host.limitMessages, 1) << c.name;
    EXPECT_EQ(store.NotesCount(), MaxNotesCount) << c.name;
    EXPECT_EQ(store.TrashCount(), trash) << c.name;
    EXPECT_EQ(store.CurrentNote(), 0) << c.name;
  }
}

TEST_F(RecordsStoreTest, RestoreAllPutsTheNewestFirstBeforeTheCurrentRecord) {
  Fill({"w", "X"});
  store.SelectNote(1, true, false);
  store.AddToTrash("A");
  store.AddToTrash("B");
  store.AddToTrash("C");
  const int p = store.CurrentNote();
  // With trash A, B, C restored before position 1, the newest (C) lands at 1 and the oldest (A)
  // lands just before X. The current note shifts to X, so p is selected again to show C.
  EXPECT_EQ(store.RestoreAllFromTrash(p), 3);
  store.SelectNote(p, true, false);
  EXPECT_EQ(Texts(), (Strings{"w", "C", "B", "A", "X"}));
  EXPECT_EQ(host.editorText, "C");
  EXPECT_EQ(store.TrashCount(), 0);
}

TEST_F(RecordsStoreTest, RestoreAllStopsAtTheFirstRefusalWithOneMessage) {
  Fill(Strings(MaxNotesCount - 1, "r"));
  for (const char *t : {"A", "B", "C", "D"}) store.AddToTrash(t);
  // With room for one note, D, the newest, is restored at 0. C is refused with one message, and
  // restoring stops there, so A, B and C stay in the trash.
  EXPECT_EQ(store.RestoreAllFromTrash(0), 1);
  EXPECT_EQ(host.limitMessages, 1);
  EXPECT_EQ(store.NotesCount(), MaxNotesCount);
  EXPECT_EQ(store.GetNoteText(0), "D");
  EXPECT_EQ(Trash(), (Strings{"A", "B", "C"}));
}

TEST_F(RecordsStoreTest, TrashKeepsTheNewest1024AndSkipsBlankTexts) {
  // Fills the trash to MaxTrashCount. The two blank texts are skipped, and "newest" pushes out the
  // oldest, "t0".
  for (int i = 0; i < MaxTrashCount; ++i) store.AddToTrash("t" + std::to_string(i));
  store.AddToTrash(" \r\n\t");
  store.AddToTrash("");
  EXPECT_EQ(store.TrashCount(), MaxTrashCount);
  EXPECT_EQ(store.GetTrashText(0), "t0");
  store.AddToTrash("newest");
  EXPECT_EQ(store.TrashCount(), MaxTrashCount);
  EXPECT_EQ(store.GetTrashText(0), "t1");
  EXPECT_EQ(store.GetTrashText(MaxTrashCount - 1), "newest");
}

TEST_F(RecordsStoreTest, ReadOnlyRefusesEveryChange) {
  Fill({"a", "b"});
  store.AddToTrash("t");
  store.SetReadOnly(true);
  // In read-only mode no call changes texts, trash or flags, and none shows a limit message. Only
  // selecting still works.
  const uint8_t flags = store.ModifiedFlags();
  store.SetNoteText(0, "x");
  EXPECT_FALSE(store.InsertNote(0, "x"));
  store.DeleteNote(0, true);
  EXPECT_FALSE(store.InsertAndShowNote(0, "x"));
  EXPECT_FALSE(store.AppendNote("x"));
  EXPECT_FALSE(store.RestoreFromTrash(0, 0));
  EXPECT_EQ(Texts(), (Strings{"a", "b"}));
  EXPECT_EQ(store.TrashCount(), 1);
  EXPECT_EQ(store.ModifiedFlags(), flags);
  EXPECT_EQ(host.limitMessages, 0);
  store.SelectNote(1, true, false);  // browsing still works
  EXPECT_EQ(store.CurrentNote(), 1);
}

TEST_F(RecordsStoreTest, TheCurrentRecordIsReadFromTheEditorOnlyWhileModified) {
  // The stored bytes come back unchanged while the editor is unmodified. Once it is modified, the
  // editor's text wins. Positions out of range give "".
  Fill({"a\x01\xFF\r\n", "b"});
  host.editorText = "what the editor made of it";  // e.g. a control that changes bytes
  EXPECT_EQ(store.GetNoteText(0), "a\x01\xFF\r\n");
  host.editorModified = true;
  EXPECT_EQ(store.GetNoteText(0), "what the editor made of it");
  EXPECT_EQ(store.GetNoteText(5), "");
  EXPECT_EQ(store.GetNoteText(-1), "");
}

TEST_F(RecordsStoreTest, TheStoreChangesTheEditorUnderChangeLock) {
  Fill({"a", "b"});
  store.SetNoteText(0, "x");
  EXPECT_EQ(host.lockSeenBySetText, 1);
  store.SelectNote(1, false, false);
  EXPECT_EQ(host.lockSeenBySetText, 1);
  EXPECT_EQ(host.autoPasteOff, 1);
  // ChangeLock is back at 0, so the lock taken around each editor change was released.
  EXPECT_EQ(store.ChangeLock(), 0);
}

TEST_F(RecordsStoreTest, SelectingWithoutKeepingEditsDropsThem) {
  Fill({"a", "b"});
  host.Type("a2");
  // keep false drops "a2" and the third argument true shows note 1 in front. The later select with
  // keep true saves "b2".
  store.SelectNote(1, false, true);
  EXPECT_EQ(store.GetNoteText(0), "a");
  EXPECT_EQ(host.shownInFront, 1);
  host.Type("b2");
  store.SelectNote(0, true, false);
  EXPECT_EQ(store.GetNoteText(1), "b2");
}

TEST_F(RecordsStoreTest, ModifiedBitsArmTheTimerAndClearTrashLeavesThem) {
  Fill({"a"});
  host.armed = 0;
  // Setting a modified bit arms the timer.
  store.SetModified(ModifiedNotes);
  EXPECT_EQ(host.armed, 1);
  store.AddToTrash("t");
  store.ClearModified(ModifiedTrash | ModifiedNotes);
  EXPECT_EQ(store.ModifiedFlags(), 0);
  store.AddToTrash("u");
  // With the trash bit cleared, ClearTrash(true) empties the trash without setting the bit again.
  store.ClearModified(ModifiedTrash);
  store.ClearTrash(true);
  EXPECT_EQ(store.ModifiedFlags(), 0);
  EXPECT_EQ(store.TrashCount(), 0);
}

TEST_F(RecordsStoreTest, LoadingIsOneRefreshAndOneTimerArming) {
  Strings texts;
  for (int i = 0; i < 500; ++i) texts.push_back("r" + std::to_string(i));
  store.SetModified(ModifiedNotes);
  host.refreshControls = host.armed = 0;
  // Loading 500 notes gives one refresh and one timer arming, not one per note, and clears the
  // flags set before it. LoadTrash drops blank texts as AddToTrash does.
  store.LoadNotes(texts);
  EXPECT_EQ(host.refreshControls, 1);
  EXPECT_EQ(host.armed, 1);
  EXPECT_EQ(store.ModifiedFlags(), 0);
  EXPECT_EQ(Texts(), texts);
  EXPECT_EQ(host.editorText, "r0");
  store.LoadTrash({"a", "  ", "b"});
  EXPECT_EQ(Trash(), (Strings{"a", "b"}));
}

// The store as the records were first kept: slots that never move and an order of positions.
class SlotModel {
 public:
  // order_[position] is a slot index. Positions from count_ up hold free slots, so the identity
  // order makes every slot free except slot 0.
  explicit SlotModel(FakeRecordsHost &host) : host_(host) {
    for (int k = 0; k < MaxNotesCount; ++k) order_[k] = k;
  }
  std::vector<int> order_ = std::vector<int>(MaxNotesCount);
  std::vector<std::string> notes_ = std::vector<std::string>(MaxNotesCount);
  std::vector<std::string> trash_;
  int count_ = 1, current_ = 0;
  uint8_t flags_ = 0;

  // Only space, tab, CR and LF count as blank; the empty text is blank.
  static bool Blank(const std::string &t) { return t.find_first_not_of(" \t\r\n") == std::string::npos; }
  bool Valid(int p) const { return p >= 0 && p < count_; }
  std::string Get(int p) {
    if (!Valid(p)) return {};
    // Same rule as the store: the current note is read from the editor only while the editor is
    // modified.
    if (p == current_ && host_.editorModified) return host_.editorText;
    return notes_[order_[p]];
  }
  // Writing the current note also replaces the editor and marks it unmodified.
  void Set(int p, const std::string &t) {
    if (!Valid(p)) return;
    notes_[order_[p]] = t;
    flags_ |= ModifiedNotes;
    if (p == current_) {
      host_.editorText = t;
      host_.editorModified = false;
    }
  }
  bool Insert(int p, const std::string &t) {
    // position == count_ is allowed and appends. The text goes into the free slot at
    // order_[count_], and positions p..count_-1 move up one. Example: order [0,1,2], count 2,
    // insert at 0 gives [2,0,1]. current_ moves up so the same note stays current.
    if (p < 0 || p > count_ || count_ == MaxNotesCount) return false;
    int slot = order_[count_];
    notes_[slot] = t;
    for (int j = count_; j > p; --j) order_[j] = order_[j - 1];
    order_[p] = slot;
    ++count_;
    flags_ |= ModifiedNotes;
    if (p <= current_) ++current_;
    return true;
  }
  void Delete(int p, bool toTrash) {
    if (!Valid(p)) return;
    // Uses Get, so the trash takes the editor's live text.
    if (toTrash) AddTrash(Get(p));
    if (count_ == 1) {
      Set(p, "");
      return;
    }
    // The editor first switches to the next note, or to the one before if p is last, without
    // saving edits. Example: count 3, current 1, delete 1 selects 2, then current drops back to 1.
    // The cleared slot returns to the free end for reuse.
    if (p == current_) Select(p < count_ - 1 ? p + 1 : p - 1, false);
    int slot = order_[p];
    notes_[slot].clear();
    --count_;
    for (int j = p; j < count_; ++j) order_[j] = order_[j + 1];
    order_[count_] = slot;
    if (p <= current_) --current_;
    flags_ |= ModifiedNotes;
  }
  void Select(int p, bool keep) {
    if (!Valid(p) || p == current_) return;
    // Edits are saved only when keep is set and the editor is modified. Selecting an invalid
    // position or the current one does nothing.
    if (keep && host_.editorModified) notes_[order_[current_]] = host_.editorText;
    host_.editorText = notes_[order_[p]];
    host_.editorModified = false;
    current_ = p;
  }
  bool InsertAndShow(int p, const std::string &t) {
    if (!Insert(p, t)) return false;
    // Insert has already moved current_, so keep saves the edits into the note that was current.
    Select(p, true);
    return true;
  }
  bool Append(const std::string &t) {
    // The blank check reads through Get, so unsaved editor text counts. When the last note is
    // current, Select returns at once.
    if (Blank(Get(count_ - 1))) {
      Set(count_ - 1, t);
      Select(count_ - 1, true);
      return true;
    }
    return InsertAndShow(count_, t);
  }
  void AddTrash(const std::string &t) {
    if (Blank(t)) return;
    // When the trash is full, the oldest entry (index 0) goes first.
    if (trash_.size() == static_cast<size_t>(MaxTrashCount)) RemoveTrash(0);
    trash_.push_back(t);
    flags_ |= ModifiedTrash;
  }
  void RemoveTrash(int i) {
    if (i < 0 || i >= static_cast<int>(trash_.size())) return;
    trash_.erase(trash_.begin() + i);
    flags_ |= ModifiedTrash;
  }
  bool Restore(int i, int p) {
    if (i < 0 || i >= static_cast<int>(trash_.size())) return false;
    // A refused insert leaves the trash as it was. The model does not count limit messages.
    if (!Insert(p, trash_[i])) return false;
    RemoveTrash(i);
    return true;
  }

 private:
  FakeRecordsHost &host_;
};

// The store and a model of the first design, each with its own editor, under the same random
// operations, give the same results every step.
TEST(RecordsStoreModel, RandomOperationsMatchTheSlotModel) {
  // Two hosts give each side its own editor to compare.
  FakeRecordsHost storeHost, modelHost;
  TRecordsStore store(storeHost);
  SlotModel model(modelHost);
  // A fixed seed makes every failing step repeatable.
  std::mt19937 random(42);
  // The bound is inclusive: pick(n) yields 0..n.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n)(random); };
  const char *words[] = {"", "  ", "a", "b\r\n", "c c", "\t\r\n", "dd"};
  // One of seven texts, blanks among them, with a number appended in a quarter of cases.
  auto word = [&] { return std::string(words[pick(6)]) + (pick(3) ? "" : std::to_string(pick(99))); };

  for (int step = 0; step < 6000; ++step) {
    const int count = store.NotesCount();
    // Gives -1..count. count is valid only for insertion, and -1 comes about one time in ten.
    const int position = pick(count + 1) - (pick(9) == 0 ? 1 : 0);  // sometimes invalid
    const bool flag = pick(1) == 1;
    const std::string text = word();
    // 0..11, so value 11 falls through to typing.
    int op = pick(11);
    switch (op) {
      case 0: case 1:
        EXPECT_EQ(store.InsertNote(position, text), model.Insert(position, text)) << step;
        break;
      case 2:
        store.DeleteNote(position, flag);
        model.Delete(position, flag);
        break;
      case 3: case 4:
        store.SelectNote(position, flag, false);
        model.Select(position, flag);
        break;
      case 5:
        store.SetNoteText(position, text);
        model.Set(position, text);
        break;
      case 6:
        EXPECT_EQ(store.AppendNote(text), model.Append(text)) << step;
        break;
      case 7:
        EXPECT_EQ(store.InsertAndShowNote(position, text), model.InsertAndShow(position, text)) << step;
        break;
      case 8:
        store.AddToTrash(text);
        model.AddTrash(text);
        break;
      case 9: {
        // -1..TrashCount-1, so -1 is sometimes invalid. The removal below goes one past the end
        // instead.
        const int index = pick(store.TrashCount()) - 1;
        EXPECT_EQ(store.RestoreFromTrash(index, position), model.Restore(index, position)) << step;
        break;
      }
      case 10: {
        const int index = pick(store.TrashCount());
        store.RemoveFromTrash(index);
        model.RemoveTrash(index);
        break;
      }
      default:  // the user types
        storeHost.Type(text + "typed");
        modelHost.Type(text + "typed");
    }
    ASSERT_EQ(store.NotesCount(), model.count_) << step << " op " << op;
    ASSERT_EQ(store.CurrentNote(), model.current_) << step << " op " << op;
    ASSERT_EQ(storeHost.editorText, modelHost.editorText) << step << " op " << op;
    ASSERT_EQ(storeHost.editorModified, modelHost.editorModified) << step;
    ASSERT_EQ(store.ModifiedFlags(), model.flags_) << step;
    for (int i = 0; i < store.NotesCount(); ++i) ASSERT_EQ(store.GetNoteText(i), model.Get(i)) << step;
    ASSERT_EQ(store.TrashCount(), static_cast<int>(model.trash_.size())) << step;
    for (int i = 0; i < store.TrashCount(); ++i) ASSERT_EQ(store.GetTrashText(i), model.trash_[i]) << step;
    // Every 500 steps both sides clear their flags, so setting them is checked again from zero.
    if (step % 500 == 499) {
      store.ClearModified(ModifiedNotes | ModifiedTrash);
      model.flags_ = 0;
    }
  }
}

}  // namespace
