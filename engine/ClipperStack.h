// The clips stack's slots: 256 clip records allocated once and rotated, slot 0 the newest clip.
#pragma once
#include <cstdint>

#include "engine/ClipperClip.h"

inline constexpr uint32_t MaxClips = 256;

class TClipsStack {
 public:
  TClipsStack();
  ~TClipsStack();
  TClipsStack(const TClipsStack &) = delete;
  TClipsStack &operator=(const TClipsStack &) = delete;

  uint32_t Count() const { return count_; }
  // Null for an index not below Count.
  TMultyClip *Clip(uint32_t index) const { return index < count_ ? slots_[index] : nullptr; }
  TMultyClip *Top() const { return Clip(0); }

  // A fresh empty clip becomes the top; at 256 clips the oldest one is reused.
  TMultyClip &PushClip();
  // Ignored for an index not below Count. The reset record goes to the end of the used slots.
  void DeleteClip(uint32_t index);
  // Deletes the first clip after `index` that holds the same data (the checksum first, then the
  // significant bricks byte for byte). True when one was deleted.
  bool DropDuplicateOf(uint32_t index);
  // Deletes every oversized or out-of-profile clip; true when one was deleted.
  bool DropRejected();
  // Moves the clip at index to the top, the clips above it one place down.
  void MoveToTop(uint32_t index);
  void Clear();
  // The first unused slot, reset and counted in below the others (loading the saved stack);
  // null when all 256 are in use.
  TMultyClip *AppendClip();
  uint64_t MemoryUsed() const;

 private:
  TMultyClip *slots_[MaxClips];
  uint32_t count_ = 0;
};
