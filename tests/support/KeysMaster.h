// Master windows for QLKeysMon in tests: one in this process (its own thread and message loop, so
// the test thread stays free to type), and KeysMaster.exe, the same master in a process of its own.
#pragma once
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/QLMessages.h"
#include "keysmon/QLKeysMonBlock.h"

namespace testsupport {

struct Keystroke {
  WPARAM wParam;
  LPARAM lParam;
  LRESULT answer;
};

class KeysMaster {
 public:
  // How the master answers each notification (default: 0, let everything through).
  using Answer = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;

  // unicode: a Unicode window, as programs built for Unicode have.
  explicit KeysMaster(UINT message = WM_QL_KEYSTROKE, bool unicode = false);
  ~KeysMaster();  // releases a hang, clears the callback if it is still ours, unbinds, ends the thread
  KeysMaster(const KeysMaster &) = delete;
  KeysMaster &operator=(const KeysMaster &) = delete;

  HWND Window() const { return window_; }
  UINT Message() const { return message_; }
  // Runs fn on the master's thread and waits for it (the exports are called there, as the
  // program calls them on its GUI thread).
  void Run(const std::function<void()> &fn);
  // As the clips window binds itself: Initialize, StartMonitoring, SetCallback(window, message).
  void Bind();
  // As the clips window lets go: StopMonitoring, Finalize.
  void Unbind();

  void SetAnswer(Answer answer);
  std::vector<Keystroke> Received() const;
  std::size_t Count() const;
  bool WaitForCount(std::size_t count, DWORD timeoutMs = 10000) const;
  void Clear();

  // The master's thread stops taking messages (a hung program) until Release.
  void Hang();
  void Release();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ThreadMain(HANDLE ready);

  UINT message_;
  bool unicode_;
  HWND window_ = nullptr;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Keystroke> received_;
  Answer answer_;
  HANDLE release_ = nullptr;  // manual-reset event that ends a hang
  bool bound_ = false;
};

// KeysMaster.exe: a KeysMaster bound in a process of its own, for masters that die or are replaced.
class KeysMasterProcess {
 public:
  KeysMasterProcess() = default;
  ~KeysMasterProcess();  // kills the process if it still runs
  KeysMasterProcess(const KeysMasterProcess &) = delete;
  KeysMasterProcess &operator=(const KeysMasterProcess &) = delete;

  // Starts it and waits until it has bound itself as the master.
  bool Start(DWORD timeoutMs = 30000);
  // Ends it without letting it unbind, as a crash would.
  void Kill();
  DWORD ProcessId() const { return pi_.dwProcessId; }

 private:
  PROCESS_INFORMATION pi_{};
};

// A read-only look at the shared block from the test process.
class MonitorBlockView {
 public:
  MonitorBlockView();
  ~MonitorBlockView();
  MonitorBlockView(const MonitorBlockView &) = delete;
  MonitorBlockView &operator=(const MonitorBlockView &) = delete;
  bool Valid() const { return view_ != nullptr; }
  keysmon::MonitorBlock Read() const;  // a copy of the 24 bytes
  std::string Bytes() const;           // the raw 24 bytes

 private:
  HANDLE mapping_ = nullptr;
  const void *view_ = nullptr;
};

}  // namespace testsupport
