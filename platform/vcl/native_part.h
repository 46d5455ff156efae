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

template <class OwnerClass>
class NativePart {
 public:
  using Native = typename OwnerClass::Native;

  // Nothing yet; Make makes it later.
  NativePart() = default;
  // Made at once, from the owner's constructor.
  explicit NativePart(OwnerClass& Owner) : native_(New(Owner)) {}
  ~NativePart() {
    if (native_ != nullptr) Delete(native_);
  }
  NativePart(const NativePart&) = delete;
  NativePart& operator=(const NativePart&) = delete;

  // Makes it now, unless it is there already.
  void Make(OwnerClass& Owner) {
    if (native_ == nullptr) native_ = New(Owner);
  }

  Native* Get() const { return native_; }
  Native* operator->() const { return native_; }
  Native& operator*() const { return *native_; }
  explicit operator bool() const { return native_ != nullptr; }

 private:
  // Need the struct: defined in common/native_part_members.h.
  static Native* New(OwnerClass& Owner);
  static void Delete(Native* Part);

  Native* native_ = nullptr;
};

}  // namespace qm47::vcl
