/*
 * Passes clipboard viewer chain messages on with a bounded send and discards the next viewer's
 * answer.
 */
#include "common/ViewerChain.h"

namespace {
constexpr UINT ChainForwardTimeoutMs = 2000;
}

void ForwardToNextViewer(HWND next, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!next) return;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(next, msg, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                      ChainForwardTimeoutMs, &ignored);
}
