// Unicode's letters for UTF-8 text, as the C library knows them in its
// C.UTF-8 locale, whatever locale the program was started in: a file name's
// bytes do not change meaning with the user's language settings.

#include "letter_case.h"

#include <climits>
#include <clocale>
#include <cstddef>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include <locale.h>

namespace qm47::vcl {
namespace {

// The calling thread's locale for as long as this lives.
class ThreadLocale {
 public:
  explicit ThreadLocale(locale_t locale) : previous_(uselocale(locale)) {}
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;
  ~ThreadLocale() { uselocale(previous_); }

 private:
  locale_t previous_;
};

locale_t Utf8Locale() {
  // Made once and kept for the life of the program, as the C library's own are.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return utf8;
}

AnsiString AsciiLowerCaseAfterTheFirstCharacter(AnsiString text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  }
  return text;
}

// The character's lower case, or its own bytes where it has none.
void AppendLowerCase(AnsiString& out, wchar_t character, std::string_view bytes) {
  char encoded[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t length =
      std::wcrtomb(encoded, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(character))), &state);
  if (length == static_cast<std::size_t>(-1)) {
    out.append(bytes);
  } else {
    out.append(encoded, length);
  }
}

}  // namespace

// Bytes that are not UTF-8 (a file name written in another encoding) stay
// as they are.
AnsiString LowerCaseAfterTheFirstCharacter(const AnsiString& text) {
  const locale_t utf8 = Utf8Locale();
  if (utf8 == static_cast<locale_t>(nullptr)) return AsciiLowerCaseAfterTheFirstCharacter(text);
  const ThreadLocale inUtf8(utf8);

  AnsiString lowered;
  lowered.reserve(text.size());
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < text.size()) {
    wchar_t character = 0;
    std::size_t length = std::mbrtowc(&character, text.data() + at, text.size() - at, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      lowered += text[at++];
      state = std::mbstate_t{};
      continue;
    }
    if (length == 0) length = 1;  // a NUL byte is one character too
    if (at == 0) {
      lowered.append(text, at, length);
    } else {
      AppendLowerCase(lowered, character, std::string_view(text).substr(at, length));
    }
    at += length;
  }
  return lowered;
}

// No byte of a UTF-8 character after its first has a separator's code.
std::size_t FileNameStart(const AnsiString& path) {
  const auto folderEnd = path.find_last_of("/\\");
  return folderEnd == AnsiString::npos ? 0 : folderEnd + 1;
}

}  // namespace qm47::vcl
