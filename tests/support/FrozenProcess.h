// Freezes another process as a debugger, a paging storm or a long stop would: every thread of it
// suspended with SuspendThread until Thaw (or the end of the object).
#pragma once
#include <windows.h>

#include <cstddef>
#include <vector>

namespace testsupport {

class FrozenProcess {
 public:
  explicit FrozenProcess(DWORD processId);
  ~FrozenProcess();  // thaws
  FrozenProcess(const FrozenProcess &) = delete;
  FrozenProcess &operator=(const FrozenProcess &) = delete;

  // True when at least one thread was suspended and none is resumed yet.
  bool Frozen() const { return !threads_.empty(); }
  std::size_t ThreadCount() const { return threads_.size(); }
  void Thaw();

 private:
  std::vector<HANDLE> threads_;
};

}  // namespace testsupport
