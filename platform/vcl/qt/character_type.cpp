// The character type over the C library's locale and the environment:
// - TakeUtf8CharacterTypeInTheCLocale: in the C (POSIX) locale, the
//   environment names C.UTF-8 as the character type, before Qt reads it
//
// Qt works in UTF-8 only: when the locale's character type is another, the
// QApplication switches LC_CTYPE to a UTF-8 one itself. Qt 6.4 (Debian 12)
// did that silently in the C locale, which is what a session, a service or
// a terminal with no locale configured has; Qt 6.8 (Debian 13) prints four
// lines of advice on stderr there, at every start, and the program's standard
// error is one line per report. So the program takes the same character type
// first, where Qt would: QCoreApplication sets its locale from the environment
// (setlocale(LC_ALL, "")), so it is the environment that must name C.UTF-8,
// which is C in every category but the character type. A locale the user
// chose that is not UTF-8 is left to Qt, and to its advice.

#include "character_type.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace qm47::vcl::qt {
namespace {

bool IsTheCLocale(std::string_view name) { return name == "C" || name == "POSIX"; }

bool IsUtf8(std::string_view codeset) { return codeset == "UTF-8" || codeset == "utf8"; }

}  // namespace

void TakeUtf8CharacterTypeInTheCLocale() {
  // A locale named but not installed: Qt says so, and rightly.
  if (std::setlocale(LC_ALL, "") == nullptr) return;
  const char* characterType = std::setlocale(LC_CTYPE, nullptr);
  if (characterType == nullptr || !IsTheCLocale(characterType) || IsUtf8(nl_langinfo(CODESET))) return;
  // LC_ALL, where set, outranks LC_CTYPE.
  const char* all = std::getenv("LC_ALL");
  const bool allSet = all != nullptr && *all != '\0';
  static_cast<void>(::setenv(allSet ? "LC_ALL" : "LC_CTYPE", "C.UTF-8", 1));
}

}  // namespace qm47::vcl::qt
