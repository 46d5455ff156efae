#pragma once
// What NativePart does with the backend's struct: a backend's file includes
// this, defines its Native, and then instantiates NativePart for it:
//   template class qm47::vcl::NativePart<TForm>;
// The struct's constructor takes its owner where it needs it (a form's
// window, a button's parent); one that needs nothing of it is made without.

#include <type_traits>

#include "native_part.h"

template <class Owner>
auto qm47::vcl::NativePart<Owner>::New(Owner& owner) -> Native* {
  if constexpr (std::is_constructible_v<Native, Owner&>) {
    return new Native(owner);
  } else {
    return new Native();
  }
}

template <class Owner>
void qm47::vcl::NativePart<Owner>::Delete(Native* native) {
  delete native;
}
