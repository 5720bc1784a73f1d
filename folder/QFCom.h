// Reference counting, module counting and QueryInterface tables shared by the folder's objects.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>

#include <new>
#include <utility>

#include "folder/QFServer.h"

// Every object keeps the library loaded while it lives.
class TModuleRef {
 public:
  TModuleRef() { qfserver::ObjectCreated(); }
  ~TModuleRef() { qfserver::ObjectDestroyed(); }
  TModuleRef(const TModuleRef &) = delete;
  TModuleRef &operator=(const TModuleRef &) = delete;
};

// An owned interface pointer: moved, never copied by accident.
template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr &) = delete;
  TComPtr &operator=(const TComPtr &) = delete;
  TComPtr(TComPtr &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  TComPtr &operator=(TComPtr &&other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  // Takes a new reference on p.
  static TComPtr Share(T *p) {
    TComPtr r;
    r.p_ = p;
    if (p) p->AddRef();
    return r;
  }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  T *Get() const { return p_; }
  T *operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T **Put() {
    Reset();
    return &p_;
  }

 private:
  T *p_ = nullptr;
};

// Interlocked reference count; Derived supplies QueryInterface from a QITAB.
template <class Derived>
class TRefCounted {
 protected:
  ULONG DoAddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG DoRelease() {
    const LONG r = InterlockedDecrement(&refs_);
    if (r == 0) delete static_cast<Derived *>(this);
    return static_cast<ULONG>(r);
  }
  HRESULT DoQueryInterface(const QITAB *table, REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    return QISearch(static_cast<Derived *>(this), const_cast<QITAB *>(table), riid, ppv);
  }

 private:
  volatile LONG refs_ = 1;
  TModuleRef module_;
};

// Creates an object with one reference and hands out the requested interface (the creation
// reference is dropped: a failed query frees the object again).
template <class T, class... Args>
HRESULT CreateAndQuery(REFIID riid, void **ppv, Args &&...args) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  T *object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!object) return E_OUTOFMEMORY;
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

#define QF_IUNKNOWN_METHODS                                                         \
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {                   \
    try {                                                                           \
      return DoQueryInterface(QiTable(), riid, ppv);                                \
    } catch (...) {                                                                 \
      return E_UNEXPECTED;                                                          \
    }                                                                               \
  }                                                                                 \
  STDMETHODIMP_(ULONG) AddRef() override { return DoAddRef(); }                     \
  STDMETHODIMP_(ULONG) Release() override { return DoRelease(); }
