// Another program at the other end of an OLE drag, for the drag-and-drop tests:
//   DragDropPeer.exe target OUTDIR [--move-only | --effect N] [--refuse-drop] [X Y W H]
//     a window registered as drop target that records what a drop brings into OUTDIR
//     (--move-only: it answers move whatever is offered; --effect N: it answers the DROPEFFECT N
//     when offered, else none; --refuse-drop: its Drop gives back no effect):
//     enter.txt (written at each DragEnter), formats.txt (one line per offered format:
//     "format<TAB>name<TAB>medium<TAB>result<TAB>bytes"), N.bin (the bytes of the N-th format),
//     files\NAME (a file descriptor's file written from its contents, as a folder writes it), and
//     drop.txt last (the effect given back).
//   DragDropPeer.exe source LISTFILE OUTDIR [X Y W H]
//     a window that, when the left button goes down on it, drags the files named in LISTFILE (one
//     per line) as CF_HDROP: OUTDIR\pressed.txt as the drag starts, OUTDIR\dragged.txt ("result
//     effect") when DoDragDrop returns.
// The window's title becomes "ready" once it is set up.
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The output directory; every file this program writes goes under it.
std::string g_out;
bool g_moveOnly = false;
// The effect accepted and returned in target mode. It defaults to copy, and `--effect` replaces
// it.
DWORD g_effect = DROPEFFECT_COPY;
bool g_refuseDrop = false;
// Counts `DragEnter` calls across all drags. enter.txt gets the running total, so the test can
// tell each new entry apart.
int g_enters = 0;
// Filled from LISTFILE in source mode only.
std::vector<std::string> g_files;

// Writes to a `.part` file and renames it, so a polling test never reads a half-written file.
void WriteText(const std::string &name, const std::string &text) {
  const std::string path = g_out + "\\" + name;
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary);
    out << text;
  }
  // Appears whole: the test polls for it.
  MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Registered formats start at 0xC000 and have names. Predefined ones get "#N", e.g. "#15" for
// `CF_HDROP`.
std::string FormatName(UINT format) {
  char name[256] = "";
  if (format >= 0xC000 && GetClipboardFormatNameA(format, name, sizeof name) > 0) return name;
  return "#" + std::to_string(format);
}

// `tymed` is reported even when `GetData` fails. Only `HGLOBAL` and enhanced metafile media yield
// bytes; any other medium leaves `bytes` empty.
HRESULT Fetch(IDataObject *data, FORMATETC format, std::vector<uint8_t> &bytes, DWORD &tymed) {
  STGMEDIUM medium{};
  const HRESULT hr = data->GetData(&format, &medium);
  tymed = medium.tymed;
  if (FAILED(hr)) return hr;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    // `GlobalSize` gives the allocation size, which can exceed what the source wrote, so the byte
    // count recorded is the allocation's.
    const size_t size = GlobalSize(medium.hGlobal);
    const auto *p = static_cast<const uint8_t *>(GlobalLock(medium.hGlobal));
    if (p) bytes.assign(p, p + size);
    GlobalUnlock(medium.hGlobal);
  } else if (medium.tymed == TYMED_ENHMF && medium.hEnhMetaFile) {
    // Two calls: the first with no buffer returns the size, the second copies.
    bytes.resize(GetEnhMetaFileBits(medium.hEnhMetaFile, 0, nullptr));
    GetEnhMetaFileBits(medium.hEnhMetaFile, static_cast<UINT>(bytes.size()), bytes.data());
  }
  ReleaseStgMedium(&medium);
  return hr;
}

// The drop target registered on the window in target mode. Its three callbacks share the global
// options.
class Recorder final : public IDropTarget {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
      *ppv = static_cast<IDropTarget *>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  // `Release` never deletes, because the object is a global that lives as long as the process.
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }  // lives as long as the process

  STDMETHODIMP DragEnter(IDataObject *, DWORD, POINTL, DWORD *effect) override {
    ++g_enters;
    WriteText("enter.txt", std::to_string(g_enters));
    // Entering applies the same effect rule as hovering.
    return DragOver(0, POINTL{}, effect);
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD *effect) override {
    if (g_moveOnly)
      *effect = DROPEFFECT_MOVE;
    else
      *effect = (*effect & g_effect) ? g_effect : DROPEFFECT_NONE;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  // Fetches every offered format, records one line and one N.bin for each, then recreates a
  // single-file descriptor as a file.
  STDMETHODIMP Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) override {
    std::string lines;
    IEnumFORMATETC *e = nullptr;
    std::string descriptorName;
    int n = 0;
    if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &e)) && e) {
      FORMATETC f;
      while (e->Next(1, &f, nullptr) == S_OK) {
        FORMATETC ask = f;
        // Narrows the request to one medium, preferring `HGLOBAL` and then `ENHMF`. Any other
        // `tymed` is left as offered.
        if (ask.tymed & TYMED_HGLOBAL) ask.tymed = TYMED_HGLOBAL;
        else if (ask.tymed & TYMED_ENHMF) ask.tymed = TYMED_ENHMF;
        const std::string name = FormatName(f.cfFormat);
        // File contents are fetched per item, so item 0 is requested.
        if (name == "FileContents") ask.lindex = 0;
        std::vector<uint8_t> bytes;
        DWORD tymed = 0;
        const HRESULT hr = Fetch(data, ask, bytes, tymed);
        char line[512];
        std::snprintf(line, sizeof line, "%u\t%s\t%lu\t0x%08lX\t%u\n", f.cfFormat, name.c_str(),
                      static_cast<unsigned long>(tymed), static_cast<unsigned long>(hr),
                      static_cast<unsigned>(bytes.size()));
        lines += line;
        // `n` advances for every format, failed ones included, so N.bin matches the N-th (0-based)
        // line of formats.txt.
        WriteBytes(g_out + "\\" + std::to_string(n++) + ".bin", bytes);
        // A name is taken only when the descriptor lists exactly one file.
        if (name == "FileGroupDescriptor" && bytes.size() >= sizeof(FILEGROUPDESCRIPTORA)) {
          const auto *d = reinterpret_cast<const FILEGROUPDESCRIPTORA *>(bytes.data());
          // `strnlen` stops at `MAX_PATH` in case the name has no terminator.
          if (d->cItems == 1) descriptorName.assign(d->fgd[0].cFileName, strnlen(d->fgd[0].cFileName, MAX_PATH));
        }
      }
      e->Release();
    }
    // As a folder does: one file per descriptor entry, from the contents with that index.
    if (!descriptorName.empty()) {
      FORMATETC contents{static_cast<CLIPFORMAT>(RegisterClipboardFormatA("FileContents")), nullptr,
                         DVASPECT_CONTENT, 0, TYMED_HGLOBAL};
      std::vector<uint8_t> bytes;
      DWORD tymed = 0;
      if (SUCCEEDED(Fetch(data, contents, bytes, tymed))) {
        // A directory that already exists makes this call fail, which is ignored.
        CreateDirectoryA((g_out + "\\files").c_str(), nullptr);
        WriteBytes(g_out + "\\files\\" + descriptorName, bytes);
      }
    }
    // formats.txt comes after all the .bin files, and drop.txt comes last as the sign that the
    // drop is fully recorded.
    WriteText("formats.txt", lines);
    *effect = g_refuseDrop ? DROPEFFECT_NONE : g_moveOnly ? DROPEFFECT_MOVE : g_effect;
    WriteText("drop.txt", std::to_string(*effect));
    return S_OK;
  }

 private:
  ULONG refs_ = 1;
};

// Serves as both the data object and the drop source for `DoDragDrop`, and offers only `CF_HDROP`
// in `HGLOBAL`.
class FileDrag final : public IDataObject, public IDropSource {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject))
      *ppv = static_cast<IDataObject *>(this);
    else if (IsEqualIID(riid, IID_IDropSource))
      *ppv = static_cast<IDropSource *>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }

  static FORMATETC HDrop() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }
  // Builds a `DROPFILES` header followed by the ANSI names, each NUL-terminated, plus a final NUL.
  // For example, files a and b give "a\0b\0\0" at offset `sizeof(DROPFILES)`.
  STDMETHODIMP GetData(FORMATETC *f, STGMEDIUM *m) override {
    if (!f || !m) return E_INVALIDARG;
    if (f->cfFormat != CF_HDROP || !(f->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    std::string names;
    for (const std::string &file : g_files) names += file + '\0';
    names += '\0';
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
    auto *p = static_cast<char *>(GlobalLock(h));
    auto *head = reinterpret_cast<DROPFILES *>(p);
    head->pFiles = sizeof(DROPFILES);
    head->fWide = FALSE;
    std::memcpy(p + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(h);
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = h;
    // Each call returns a new block, and with no `pUnkForRelease` the receiver frees it.
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC *f) override {
    // Accepts exactly what `GetData` can serve.
    return f && f->cfFormat == CF_HDROP && (f->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return DATA_S_SAMEFORMATETC; }
  STDMETHODIMP SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only the get direction is enumerated, as a single `CF_HDROP` entry.
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC f = HDrop();
    return SHCreateStdEnumFmtEtc(1, &f, out);
  }
  STDMETHODIMP DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA **out) override {
    if (out) *out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }
  // Escape cancels the drag; releasing the left button drops.
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  ULONG refs_ = 1;
};

// These globals live for the whole process, which their non-deleting `Release` requires.
Recorder g_recorder;
FileDrag g_drag;
bool g_source = false;

LRESULT CALLBACK PeerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      // `DoDragDrop` runs its modal loop inside this handler. pressed.txt marks the start, and
      // dragged.txt records the result and effect, e.g. "0x00040100 1" for a copy drop.
      if (g_source) {
        WriteText("pressed.txt", "1");
        DWORD effect = DROPEFFECT_NONE;
        const HRESULT hr = DoDragDrop(static_cast<IDataObject *>(&g_drag), static_cast<IDropSource *>(&g_drag),
                                      DROPEFFECT_COPY, &effect);
        char text[64];
        std::snprintf(text, sizeof text, "0x%08lX %lu", static_cast<unsigned long>(hr),
                      static_cast<unsigned long>(effect));
        WriteText("dragged.txt", text);
        return 0;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      // Uses the system convention of a color index plus one as a brush.
      FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1));
      const char *text = g_source ? "Drag files from here" : (g_moveOnly ? "Drop target (move only)" : "Drop target");
      DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      // Only target mode registered a drop target, so only it revokes one.
      if (!g_source) RevokeDragDrop(hwnd);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int argc = 0;
  LPWSTR *argvW = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    char buffer[1024] = "";
    // Arguments are converted to the ANSI code page, each limited to 1024 bytes.
    WideCharToMultiByte(CP_ACP, 0, argvW[i], -1, buffer, sizeof buffer, nullptr, nullptr);
    args.push_back(buffer);
  }
  LocalFree(argvW);
  // The mode word and at least one further argument are required, or the exit code is 2.
  if (args.size() < 2) return 2;
  size_t next = 0;
  // Any mode word other than "source" selects target mode.
  g_source = args[next++] == "source";
  if (g_source) {
    // A missing list file leaves `g_files` empty.
    std::ifstream list(args[next++]);
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) g_files.push_back(line);
    }
  }
  if (next >= args.size()) return 2;
  g_out = args[next++];
  // Options are the arguments beginning with "--". An unknown option, or `--effect` without a
  // value, exits with 2.
  for (; next < args.size() && args[next].rfind("--", 0) == 0; ++next) {
    if (args[next] == "--move-only")
      g_moveOnly = true;
    else if (args[next] == "--refuse-drop")
      g_refuseDrop = true;
    else if (args[next] == "--effect" && next + 1 < args.size())
      g_effect = static_cast<DWORD>(std::atoi(args[++next].c_str()));
    else
      return 2;
  }
  int x = 760, y = 120, w = 400, h = 300;
  // Geometry is used only when four arguments remain; otherwise the defaults stand.
  if (next + 4 <= args.size()) {
    x = std::atoi(args[next].c_str());
    y = std::atoi(args[next + 1].c_str());
    w = std::atoi(args[next + 2].c_str());
    h = std::atoi(args[next + 3].c_str());
  }
  // OLE must be initialized on this thread before `RegisterDragDrop` or `DoDragDrop`. A failure
  // exits with 3.
  if (FAILED(OleInitialize(nullptr))) return 3;
  WNDCLASSA wc{};
  wc.lpfnWndProc = PeerProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = "QLDragDropPeer";
  RegisterClassA(&wc);
  // A topmost popup stays above other windows, so it can be reached by the drag.
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, "QLDragDropPeer", "", WS_POPUP | WS_BORDER | WS_VISIBLE, x, y, w, h,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 4;
  if (!g_source && RegisterDragDrop(hwnd, &g_recorder) != S_OK) return 5;
  // The "ready" title is the signal that setup, including registration, has finished.
  SetWindowTextA(hwnd, "ready");
  MSG msg;
  // `> 0` also ends the loop when `GetMessageA` returns -1.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  OleUninitialize();
  return 0;
}
