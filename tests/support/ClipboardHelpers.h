// Writing and reading the clipboard from a test process, as another program would.
#pragma once
#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Bytes = std::string;  // raw bytes of one clipboard format

// OpenClipboard retried while another process holds it.
bool OpenClipboardRetry(HWND owner = nullptr, DWORD timeoutMs = 3000);
// Empties the clipboard and puts the given formats on it, each as a movable global block.
bool SetClipboardFormats(const std::vector<std::pair<UINT, Bytes>> &formats);
// CF_TEXT with its terminating zero.
bool SetClipboardText(const std::string &text);
bool EmptyTheClipboard();
std::optional<Bytes> GetClipboardFormat(UINT format);
std::optional<std::string> GetClipboardText();
std::vector<UINT> ClipboardFormats();
UINT RegisterFormat(const char *name);

}  // namespace testsupport
