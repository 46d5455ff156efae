#pragma once
// The program's character type in a locale that names none (character_type.cpp).

namespace qm47::vcl::qt {

// Before the QApplication is made.
void TakeUtf8CharacterTypeInTheCLocale();

}  // namespace qm47::vcl::qt
