/*
 * Implements an OLE drag source that is also its own data object. TDropSource keeps the offered
 * formats in a fixed array, gets each one's data through DoGetData, runs the drag loop with an
 * optional image-list drag image, and can put one format on the clipboard instead.
 * TInterfacedComponent holds the reference count, and TEnumFormatEtc walks the format array while
 * keeping its source through a TComPtr. GiveFeedback records the target's latest effect, and
 * QueryContinueDrag uses it when a button is released.
 */
#include "folder/DropSource.h"

#include <new>

#include "folder/QFServer.h"

// ---- TInterfacedComponent ---------------------------------------------------------------------

void TInterfacedComponent::Free() {
  // Free gives up the owner's reference only once, so a second Free cannot release a reference
  // held by a drag or an enumerator.
  if (freed_) return;
  freed_ = true;
  ComRelease();
}

ULONG TInterfacedComponent::ComRelease() {
  const LONG r = InterlockedDecrement(&refs_);
  // The object deletes itself when the last reference goes; the count returned comes from the
  // local, because this may already be gone.
  if (r == 0) delete this;
  return static_cast<ULONG>(r);
}

// ---- TDropSource ------------------------------------------------------------------------------

TDropSource::TDropSource(void *owner) : TInterfacedComponent(owner) { ComAddRef(); }

TDropSource::~TDropSource() { ClearFormats(); }

STDMETHODIMP TDropSource::QueryInterface(REFIID riid, void **ppv) {
  try {
    if (!ppv) return E_POINTER;
    static const QITAB table[] = {
        QITABENT(TDropSource, IDataObject),
        QITABENT(TDropSource, IDropSource),
        {nullptr, 0},
    };
    return QISearch(this, const_cast<QITAB *>(table), riid, ppv);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

void TDropSource::SetImages(HIMAGELIST images) {
  if (images == images_) return;
  images_ = images;
  if (loading_) return;
  imageIndex_ = 0;
  showImage_ = images != nullptr;
}

void TDropSource::SetImageIndex(int index) {
  if (loading_) {
    imageIndex_ = index;
    return;
  }
  // A negative index, no list or an empty list turns the image off; an index past the end is
  // ignored and the old one stays. Example: with 4 images, index 4 changes nothing and index 3 is
  // taken.
  if (index < 0 || !images_ || ImageList_GetImageCount(images_) <= 0) {
    imageIndex_ = 0;
    showImage_ = false;
    return;
  }
  if (index >= ImageList_GetImageCount(images_)) return;
  imageIndex_ = index;
}

void TDropSource::SetShowImage(bool show) {
  showImage_ = show;
  if (!loading_ && !images_) showImage_ = false;
}

void TDropSource::ImageListRemoved(HIMAGELIST images) {
  if (!images || images != images_) return;
  images_ = nullptr;
  imageIndex_ = 0;
  showImage_ = false;
}

void TDropSource::AddFormat(CLIPFORMAT format, const DVTARGETDEVICE *device, DWORD aspect, LONG index,
                            DWORD mediumTypes) {
  if (formatCount_ >= MaxDragFormats) return;
  FORMATETC &entry = formats_[formatCount_];
  entry = FORMATETC{format, nullptr, aspect, index, mediumTypes};
  // The target device is copied, its declared tdSize bytes, so the caller keeps its own; one
  // shorter than the header is not copied, and the entry has no device.
  if (device && device->tdSize >= sizeof(DVTARGETDEVICE)) {
    entry.ptd = static_cast<DVTARGETDEVICE *>(CoTaskMemAlloc(device->tdSize));
    // When the copy cannot be allocated, the entry stays uncounted and the next AddFormat
    // overwrites it.
    if (!entry.ptd) return;
    CopyMemory(entry.ptd, device, device->tdSize);
  }
  ++formatCount_;
}

void TDropSource::ClearFormats() {
  for (int i = 0; i < formatCount_; ++i) {
    if (formats_[i].ptd) CoTaskMemFree(formats_[i].ptd);
    formats_[i] = FORMATETC{};
  }
  formatCount_ = 0;
}

bool TDropSource::Offers(const FORMATETC &format) const {
  for (int i = 0; i < formatCount_; ++i) {
    const FORMATETC &entry = formats_[i];
    // Media match when they share any TYMED bit; lindex and the target device are not compared.
    if (entry.cfFormat == format.cfFormat && entry.dwAspect == format.dwAspect && (entry.tymed & format.tymed))
      return true;
  }
  return false;
}

bool TDropSource::ClipboardTransfer(DWORD effect) {
  // The clipboard takes data only from a window that opened and emptied it.
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window || !OpenClipboard(window)) {
    if (window) DestroyWindow(window);
    return false;
  }
  bool result = CanCopyToClipboard();
  if (result) {
    lastEffect_ = effect;
    // Only the server's clipboard format 3 is transferred, fetched as an HGLOBAL through this
    // object's own GetData.
    FORMATETC format{static_cast<CLIPFORMAT>(qfserver::ClipboardFormat(3)), nullptr, DVASPECT_CONTENT, 0,
                     TYMED_HGLOBAL};
    STGMEDIUM medium{};
    result = SUCCEEDED(GetData(&format, &medium)) && medium.tymed == TYMED_HGLOBAL && medium.hGlobal;
    if (result) {
      EmptyClipboard();
      // Once SetClipboardData succeeds, the system owns the memory; only on failure is the medium
      // released here.
      if (!SetClipboardData(format.cfFormat, medium.hGlobal)) {
        ReleaseStgMedium(&medium);
        result = false;
      }
    } else if (medium.tymed != TYMED_NULL) {
      ReleaseStgMedium(&medium);
    }
  }
  CloseClipboard();
  DestroyWindow(window);
  return result;
}

int TDropSource::Execute() {
  // The drag belongs to the object, not to the owner: a release during the loop must not free it.
  ComAddRef();
  lastEffect_ = DROPEFFECT_NONE;
  imageShown_ = false;
  // The drag image is used only when it is wanted, a list is set and BeginDrag succeeds;
  // imageShown_ then tells GiveFeedback to move it.
  if (showImage_ && images_ &&
      ImageList_BeginDrag(images_, imageIndex_, ImageHotSpotX, ImageHotSpotY)) {
    POINT at{};
    GetCursorPos(&at);
    ImageList_DragEnter(nullptr, at.x, at.y);
    imageShown_ = true;
  }
  const DWORD allowed = Dragtypes & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT hr = DoDragDrop(static_cast<IDataObject *>(this), static_cast<IDropSource *>(this), allowed, &effect);
  if (imageShown_) {
    ImageList_DragLeave(nullptr);
    ImageList_EndDrag();
    imageShown_ = false;
  }
  const int result = DragResultOf(hr, effect, allowed);
  // This balances the AddRef above and may delete the object, which is why result was computed
  // first.
  ComRelease();
  return result;
}

// A drop reports the first allowed effect in the order copy, move, link, and a drop with none of
// them counts as a cancel. Example: effect COPY|MOVE with only MOVE allowed gives drDropMove.
int DragResultOf(HRESULT outcome, DWORD effect, DWORD allowed) {
  if (outcome == E_OUTOFMEMORY) return drOutOfMemory;
  if (outcome == DRAGDROP_S_CANCEL) return drCancel;
  if (outcome != DRAGDROP_S_DROP) return drOther;
  if (effect & allowed & DROPEFFECT_COPY) return drDropCopy;
  if (effect & allowed & DROPEFFECT_MOVE) return drDropMove;
  if (effect & allowed & DROPEFFECT_LINK) return drDropLink;
  return drCancel;
}

STDMETHODIMP TDropSource::GetData(FORMATETC *format, STGMEDIUM *medium) {
  try {
    if (!format || !medium) return E_INVALIDARG;
    *medium = STGMEDIUM{};
    const HRESULT hr = DoGetData(*format, *medium);
    // A failed DoGetData must not hand back storage, so any medium it filled is released and
    // zeroed.
    if (FAILED(hr) && medium->tymed != TYMED_NULL) {
      ReleaseStgMedium(medium);
      *medium = STGMEDIUM{};
    }
    return hr;
  } catch (const std::bad_alloc &) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

STDMETHODIMP TDropSource::QueryGetData(FORMATETC *format) {
  if (!format) return E_INVALIDARG;
  return Offers(*format) ? S_OK : E_FAIL;
}

STDMETHODIMP TDropSource::EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) {
  try {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Setting data is not supported; only DATADIR_GET gets an enumerator, over all formats from
    // the first.
    if (direction == DATADIR_SET) return E_NOTIMPL;
    if (direction != DATADIR_GET) return E_INVALIDARG;
    return CreateAndQuery<TEnumFormatEtc>(IID_IEnumFORMATETC, reinterpret_cast<void **>(out), this,
                                          formats_, 0ul, static_cast<ULONG>(formatCount_));
  } catch (...) {
    return E_UNEXPECTED;
  }
}

STDMETHODIMP TDropSource::EnumDAdvise(IEnumSTATDATA **out) {
  if (out) *out = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP TDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
  try {
    if (escapePressed) return DRAGDROP_S_CANCEL;
    // The drag goes on while a mouse button is held. After release, only an effect last reported
    // through GiveFeedback and allowed by Dragtypes leads to a drop, checked copy first, then
    // move, then link.
    if (keyState & (MK_LBUTTON | MK_RBUTTON)) return S_OK;
    bool found = true;
    TDragType type = dtCopy;
    if (lastEffect_ & DROPEFFECT_COPY)
      type = dtCopy;
    else if (lastEffect_ & DROPEFFECT_MOVE)
      type = dtMove;
    else if (lastEffect_ & DROPEFFECT_LINK)
      type = dtLink;
    else
      found = false;
    bool continueDrop = found && (Dragtypes & DragTypeBit(type)) != 0;
    if (continueDrop && OnDrop) OnDrop(this, type, continueDrop);
    return continueDrop ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
  } catch (...) {
    return DRAGDROP_S_CANCEL;
  }
}

STDMETHODIMP TDropSource::GiveFeedback(DWORD effect) {
  try {
    // The effect is stored first, so that QueryContinueDrag sees the target's latest answer.
    lastEffect_ = effect;
    if (imageShown_) {
      POINT at{};
      GetCursorPos(&at);
      ImageList_DragMove(at.x, at.y);
    }
    bool useDefault = true;
    if (OnFeedback) OnFeedback(this, effect, useDefault);
    return useDefault ? DRAGDROP_S_USEDEFAULTCURSORS : S_OK;
  } catch (...) {
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
}

// ---- TEnumFormatEtc ---------------------------------------------------------------------------

TEnumFormatEtc::TEnumFormatEtc(TDropSource *source, const FORMATETC *formats, ULONG position, ULONG count)
    : source_(TComPtr<IDataObject>::Share(static_cast<IDataObject *>(source))),
      formats_(formats),
      position_(position),
      count_(count) {}

STDMETHODIMP TEnumFormatEtc::Next(ULONG wanted, FORMATETC *out, ULONG *fetched) {
  try {
    if (fetched) *fetched = 0;
    if (!out) return E_POINTER;
    if (wanted > 1 && !fetched) return E_INVALIDARG;
    ULONG copied = 0;
    while (copied < wanted && position_ < count_) {
      FORMATETC entry = formats_[position_];
      // The caller frees a target device it gets: its own copy.
      if (entry.ptd) {
        auto *device = static_cast<DVTARGETDEVICE *>(CoTaskMemAlloc(entry.ptd->tdSize));
        // When a device copy cannot be allocated, enumeration stops early and returns S_FALSE with
        // what was copied.
        if (!device) break;
        CopyMemory(device, entry.ptd, entry.ptd->tdSize);
        entry.ptd = device;
      }
      out[copied++] = entry;
      ++position_;
    }
    if (fetched) *fetched = copied;
    return copied == wanted ? S_OK : S_FALSE;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

STDMETHODIMP TEnumFormatEtc::Skip(ULONG n) {
  // Written as count minus position so that a huge n cannot overflow position_; a skip past the
  // end stops at count_ and returns S_FALSE.
  if (count_ - position_ < n) {
    position_ = count_;
    return S_FALSE;
  }
  position_ += n;
  return S_OK;
}

STDMETHODIMP TEnumFormatEtc::Reset() {
  position_ = 0;
  return S_OK;
}

STDMETHODIMP TEnumFormatEtc::Clone(IEnumFORMATETC **out) {
  try {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The clone shares the same source and format array and starts at the current position.
    auto *source = static_cast<TDropSource *>(static_cast<IDataObject *>(source_.Get()));
    return CreateAndQuery<TEnumFormatEtc>(IID_IEnumFORMATETC, reinterpret_cast<void **>(out), source,
                                          formats_, position_, count_);
  } catch (...) {
    return E_UNEXPECTED;
  }
}
