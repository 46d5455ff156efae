#pragma once
// The backend's own state behind an object of the class library. A class
// (TApplication, TForm, TButton) declares a struct Native and holds it in a
// NativePart; the backend defines the struct, and how one is made and freed,
// in its own files, so that no platform header shows here.

namespace qm47::vcl {

template <class Owner>
class NativePart {
 public:
  using Native = typename Owner::Native;

  // Nothing yet; Make makes it later.
  NativePart() = default;
  // Made at once, from the owner's constructor.
  explicit NativePart(Owner& owner) : native_(New(owner)) {}
  ~NativePart() {
    if (native_ != nullptr) Delete(native_);
  }
  NativePart(const NativePart&) = delete;
  NativePart& operator=(const NativePart&) = delete;

  // Makes it now, unless it is there already.
  void Make(Owner& owner) {
    if (native_ == nullptr) native_ = New(owner);
  }

  Native* Get() const { return native_; }
  Native* operator->() const { return native_; }
  Native& operator*() const { return *native_; }
  explicit operator bool() const { return native_ != nullptr; }

 private:
  // The backend defines both for each owner class; the owner's header
  // declares them.
  static Native* New(Owner& owner);
  static void Delete(Native* native);

  Native* native_ = nullptr;
};

}  // namespace qm47::vcl
