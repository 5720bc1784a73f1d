// The clips window's clip-file duties: loading a single clip file onto the stack, and the viewers'
// save and load requests (1240, 1241) with the path Riverurov holds for them.
#include <windows.h>

#include <string>

#include "common/QLCoreDefs.h"
#include "common/clipsRiverurov.h"
#include "engine/ClipFile.h"
#include "engine/ClipperWnd.h"

namespace {

// A failed load's box is modal: requests keep arriving inside its loop, and a process repeating
// them must not stack boxes until the thread's stack runs out.
bool loadErrorShowing = false;

std::string TargetPath() {
  char path[264] = {};
  GetTargetPath(path);
  path[sizeof path - 1] = '\0';
  return path;
}

}  // namespace

bool TClipperWnd::LoadClipFile(const std::string &path, bool putOnClipboard, bool showError) {
  // Read into a spare clip first: with 256 clips, pushing before reading would discard the
  // oldest clip even when the file turns out to be unreadable. A file without any brick we can
  // keep counts as unreadable too: it would only put an empty clip on top.
  bool read;
  {
    // Gone before the box below: its modal loop serves requests, which must find no spare
    // record of ours half way.
    TMultyClip loaded;
    read = ReadClipFile(loaded, path.c_str()) && loaded.BrickCount != 0;
    if (read) {
      TakeClip(PushClip(), loaded);
      DropDuplicateOf(0);
    }
  }
  if (!read) {
    if (showError && !loadErrorShowing) {
      // A viewer's request (1241) gets its failure answer now, not when the box is closed: its
      // file browser must not wait on a box in another program.
      if (InSendMessage()) ReplyMessage(0);
      const std::string text = std::string(ClipFileLoadFailedText) + "\n\r" + path;
      loadErrorShowing = true;
      MessageBoxA(nullptr, text.c_str(), QLMessageCaption, MB_OK | MB_ICONSTOP | MB_TASKMODAL | MB_TOPMOST);
      loadErrorShowing = false;
    }
    return false;
  }
  if (putOnClipboard && !clipper::Paused) RestoreTop();
  StackChanged();
  return true;
}

void TClipperWnd::WMSaveClip(TMessage &msg) {
  const TMultyClip *clip = Clip(static_cast<uint32_t>(msg.WParam));
  const std::string path = clip ? TargetPath() : std::string();
  msg.Result = clip && !path.empty() && SaveClipFile(*clip, path.c_str()) ? 1 : 0;
}

void TClipperWnd::WMLoadClip(TMessage &msg) {
  const std::string path = TargetPath();
  const bool showError = (msg.WParam & 0xFF) != 0;
  msg.Result = LoadClipFile(path, true, showError) ? 1 : 0;
}
