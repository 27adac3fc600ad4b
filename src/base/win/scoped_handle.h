// Move-only owners of Win32 handles. The traits of each kind say which value
// means "no handle" and how one is closed, so every kind of handle is owned
// the same way.
#pragma once

#include <windows.h>

#include <utility>

namespace gt::win {

template <typename Traits>
class GenericScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  GenericScopedHandle() = default;
  explicit GenericScopedHandle(Handle h) : h_(h) {}
  ~GenericScopedHandle() { reset(); }
  GenericScopedHandle(GenericScopedHandle&& o) noexcept : h_(std::exchange(o.h_, Traits::none())) {}
  GenericScopedHandle& operator=(GenericScopedHandle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, Traits::none()));
    return *this;
  }
  GenericScopedHandle(const GenericScopedHandle&) = delete;
  GenericScopedHandle& operator=(const GenericScopedHandle&) = delete;

  bool valid() const { return Traits::valid(h_); }
  Handle get() const { return h_; }
  // Hands the handle over to the caller, who then closes it.
  [[nodiscard]] Handle release() { return std::exchange(h_, Traits::none()); }
  void reset(Handle h = Traits::none()) {
    if (Traits::valid(h_)) Traits::close(h_);
    h_ = h;
  }

 private:
  Handle h_ = Traits::none();
};

// A kernel object: null and INVALID_HANDLE_VALUE both mean none.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle none() { return nullptr; }
  static bool valid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(Handle h) { CloseHandle(h); }
};

struct IconTraits {
  using Handle = HICON;
  static Handle none() { return nullptr; }
  static bool valid(Handle h) { return h != nullptr; }
  static void close(Handle h) { DestroyIcon(h); }
};

struct MenuTraits {
  using Handle = HMENU;
  static Handle none() { return nullptr; }
  static bool valid(Handle h) { return h != nullptr; }
  static void close(Handle h) { DestroyMenu(h); }
};

using ScopedHandle = GenericScopedHandle<KernelHandleTraits>;
using ScopedIcon = GenericScopedHandle<IconTraits>;
using ScopedMenu = GenericScopedHandle<MenuTraits>;

}  // namespace gt::win
