/*
 * Keeps MaxClips clip records allocated for the stack's whole life and reorders only pointers to
 * them, so pushing, deleting and moving never allocate or free a record. Slots below count_ hold
 * the live clips, newest first, and the slots from count_ on hold spare records that PushClip and
 * AppendClip reset and take back. A removed record is reset and parked past the used slots, so the
 * MaxClips pointers stay distinct.
 */
#include "engine/ClipperStack.h"

TClipsStack::TClipsStack() {
  for (auto &slot : slots_) slot = new TMultyClip;
}

TClipsStack::~TClipsStack() {
  for (auto &slot : slots_) delete slot;  // the destructor frees every brick
}

TMultyClip &TClipsStack::PushClip() {
  if (count_ > 0) {
    // k is the slot whose record becomes the new top: the first spare slot while one exists,
    // otherwise the oldest clip's. Example: with 3 clips, k = 3, and the records at 0..2 move to
    // 1..3.
    const uint32_t k = count_ < MaxClips - 1 ? count_ : MaxClips - 1;
    TMultyClip *taken = slots_[k];
    for (uint32_t i = k; i > 0; --i) slots_[i] = slots_[i - 1];
    slots_[0] = taken;
  }
  if (count_ < MaxClips) ++count_;
  ResetClip(*slots_[0]);
  return *slots_[0];
}

void TClipsStack::DeleteClip(uint32_t index) {
  if (index >= count_) return;
  TMultyClip *clip = slots_[index];
  ResetClip(*clip);
  for (uint32_t i = index; i + 1 < count_; ++i) slots_[i] = slots_[i + 1];
  slots_[count_ - 1] = clip;
  --count_;
}

bool TClipsStack::DropDuplicateOf(uint32_t index) {
  if (index >= count_) return false;
  const TMultyClip &original = *slots_[index];
  for (uint32_t i = index + 1; i < count_; ++i) {
    const TMultyClip &other = *slots_[i];
    if (other.Checksum == original.Checksum && SameSignificantContent(original, other)) {
      DeleteClip(i);
      return true;
    }
  }
  return false;
}

bool TClipsStack::DropRejected() {
  bool deleted = false;
  // The walk runs from the bottom up, so the shift inside DeleteClip moves only clips already
  // checked.
  for (uint32_t i = count_; i > 0; --i) {
    if (slots_[i - 1]->Flags & ClipFlagsRejected) {
      DeleteClip(i - 1);
      deleted = true;
    }
  }
  return deleted;
}

void TClipsStack::MoveToTop(uint32_t index) {
  if (index == 0 || index >= count_) return;
  TMultyClip *clip = slots_[index];
  for (uint32_t i = index; i > 0; --i) slots_[i] = slots_[i - 1];
  slots_[0] = clip;
}

void TClipsStack::Clear() {
  for (uint32_t i = 0; i < count_; ++i) ResetClip(*slots_[i]);
  count_ = 0;
}

TMultyClip *TClipsStack::AppendClip() {
  if (count_ >= MaxClips) return nullptr;
  TMultyClip *clip = slots_[count_++];
  ResetClip(*clip);
  return clip;
}

uint64_t TClipsStack::MemoryUsed() const {
  uint64_t total = 0;
  for (uint32_t i = 0; i < count_; ++i) total += slots_[i]->TotalSize;
  return total;
}
