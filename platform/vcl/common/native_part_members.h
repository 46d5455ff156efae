#pragma once
// What NativePart does with the backend's struct: a backend's file includes
// this, defines its Native, and then instantiates NativePart for it:
//   template class qm47::vcl::NativePart<TForm>;
// The struct's constructor takes its owner where it needs it (a form's
// window, a button's parent); one that needs nothing of it is made without.

#include <type_traits>

#include "native_part.h"

// The parameters are named as native_part.h declares them, in the class
// library's case: the check reads an instance's names against that header.
template <class OwnerClass>
auto qm47::vcl::NativePart<OwnerClass>::New(OwnerClass& Owner) -> Native* {  // NOLINT(readability-identifier-naming)
  if constexpr (std::is_constructible_v<Native, OwnerClass&>) {
    return new Native(Owner);
  } else {
    return new Native();
  }
}

template <class OwnerClass>
void qm47::vcl::NativePart<OwnerClass>::Delete(Native* Part) {  // NOLINT(readability-identifier-naming)
  delete Part;
}
