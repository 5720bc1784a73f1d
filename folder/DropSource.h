// A general drag source: one object that is both the OLE data object and the drop source of a
// drag, offering up to 128 formats that a derived class renders when a target asks for them.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <oleidl.h>
#include <shlwapi.h>

#include <functional>

#include "folder/QFCom.h"

// A component with an owner that also is a COM object with its own interlocked count. The owner
// does not free it: it drops the reference it holds (`Free`), so a drop target or an enumerator
// that still holds an interface keeps the object, and the library, alive until its last Release.
class TInterfacedComponent {
 public:
  TInterfacedComponent(const TInterfacedComponent &) = delete;
  TInterfacedComponent &operator=(const TInterfacedComponent &) = delete;

  void *Owner() const { return owner_; }
  // The owner lets go of the component: its reference is dropped.
  void Free();
  LONG RefCount() const { return InterlockedCompareExchange(const_cast<volatile LONG *>(&refs_), 0, 0); }

 protected:
  explicit TInterfacedComponent(void *owner) : owner_(owner) {}
  virtual ~TInterfacedComponent() = default;
  ULONG ComAddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG ComRelease();

 private:
  void *owner_;
  volatile LONG refs_ = 0;
  bool freed_ = false;
  TModuleRef module_;
};

enum TDragType { dtCopy = 0, dtMove = 1, dtLink = 2 };
// A set of drag types: bit (1 << type), which is also the DROPEFFECT bit of the type.
using TDragTypes = unsigned;
inline constexpr TDragTypes DragTypeBit(TDragType t) { return 1u << t; }

class TDropSource;
using TFeedbackEvent = std::function<void(TDropSource *sender, DWORD effect, bool &useDefaultCursors)>;
using TDropEvent = std::function<void(TDropSource *sender, TDragType dragType, bool &continueDrop)>;

// Results of Execute.
enum TDragResult { drDropCopy = 0, drDropMove = 1, drDropLink = 2, drCancel = 3, drOutOfMemory = 4, drOther = 5 };

// The TDragResult of a drag loop's outcome (DoDragDrop's result and effect) with the allowed effects.
int DragResultOf(HRESULT outcome, DWORD effect, DWORD allowed);

inline constexpr int MaxDragFormats = 128;

class TDropSource : public TInterfacedComponent, public IDataObject, public IDropSource {
 public:
  // Published properties.
  TDragTypes Dragtypes = DragTypeBit(dtCopy);
  TFeedbackEvent OnFeedback;
  TDropEvent OnDrop;
  HIMAGELIST Images() const { return images_; }
  void SetImages(HIMAGELIST images);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  bool ShowImage() const { return showImage_; }
  void SetShowImage(bool show);
  int ImageHotSpotX = 16;
  int ImageHotSpotY = 16;

  // The image list is being destroyed (the component removal notification).
  void ImageListRemoved(HIMAGELIST images);
  // While loading from a form resource the setters only store their value.
  void SetLoading(bool loading) { loading_ = loading; }

  // Appends one offered format; ignored once 128 are held. A target device is copied.
  virtual void AddFormat(CLIPFORMAT format, const DVTARGETDEVICE *device, DWORD aspect, LONG index,
                         DWORD mediumTypes);
  virtual bool CanCopyToClipboard() { return false; }
  virtual bool CutToClipboard() { return ClipboardTransfer(DROPEFFECT_MOVE); }
  virtual bool CopyToClipboard() { return ClipboardTransfer(DROPEFFECT_COPY); }
  // Runs the system's drag loop with this object; a TDragResult.
  int Execute();

  int FormatCount() const { return formatCount_; }
  const FORMATETC &Format(int i) const { return formats_[i]; }
  DWORD LastEffect() const { return lastEffect_; }
  // An offered entry with this format and aspect that shares a medium type.
  bool Offers(const FORMATETC &format) const;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return ComAddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return ComRelease(); }
  // IDataObject
  STDMETHODIMP GetData(FORMATETC *format, STGMEDIUM *medium) override;
  STDMETHODIMP GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC *format) override;
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return DATA_S_SAMEFORMATETC; }
  STDMETHODIMP SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override;
  STDMETHODIMP DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA **out) override;
  // IDropSource
  STDMETHODIMP QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
  STDMETHODIMP GiveFeedback(DWORD effect) override;

 protected:
  // One reference is taken on itself: the owner's, dropped by Free.
  explicit TDropSource(void *owner);
  ~TDropSource() override;
  // Renders one format into the zeroed medium (the receiver owns what it gets).
  virtual HRESULT DoGetData(const FORMATETC &format, STGMEDIUM &medium) = 0;
  void ClearFormats();

 private:
  bool ClipboardTransfer(DWORD effect);

  FORMATETC formats_[MaxDragFormats] = {};
  int formatCount_ = 0;
  HIMAGELIST images_ = nullptr;
  int imageIndex_ = 0;
  bool showImage_ = false;
  bool loading_ = false;
  bool imageShown_ = false;
  DWORD lastEffect_ = DROPEFFECT_NONE;
};

// Enumerates a drag source's offered formats. It reads the source's own array, so it holds the
// source: an enumerator a target keeps after the drag never reads freed memory.
class TEnumFormatEtc final : public IEnumFORMATETC, TRefCounted<TEnumFormatEtc> {
 public:
  TEnumFormatEtc(TDropSource *source, const FORMATETC *formats, ULONG position, ULONG count);
  static const QITAB *QiTable() {
    static const QITAB table[] = {QITABENT(TEnumFormatEtc, IEnumFORMATETC), {nullptr, 0}};
    return table;
  }
  QF_IUNKNOWN_METHODS

  STDMETHODIMP Next(ULONG wanted, FORMATETC *out, ULONG *fetched) override;
  STDMETHODIMP Skip(ULONG n) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumFORMATETC **out) override;

 private:
  friend class TRefCounted<TEnumFormatEtc>;
  ~TEnumFormatEtc() = default;
  TComPtr<IDataObject> source_;
  const FORMATETC *formats_;
  ULONG position_;
  ULONG count_;
};
