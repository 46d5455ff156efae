#pragma once
// The backend's own state behind an object of the class library. A class
// (TApplication, TForm, TButton) declares a struct Native and holds it in a
// NativePart; the backend defines the struct, which makes the platform's
// part in its constructor and frees it in its destructor, in its own files,
// so that no platform header shows here. New and Delete are written once
// (common/native_part_members.h); each backend instantiates NativePart for
// each struct where the struct is complete, and the owner's header says so
// with an extern template.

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
  // Need the struct: defined in common/native_part_members.h.
  static Native* New(Owner& owner);
  static void Delete(Native* native);

  Native* native_ = nullptr;
};

}  // namespace qm47::vcl
