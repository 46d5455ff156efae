#pragma once
// The platform's idea of a character and its lower case, for the default title:
// each platform's build has its own definition (win32/ and posix/).

#include <cstddef>

#include <system.h>

namespace qm47::vcl {

// `text` with every character after the first in lower case, the first
// left as it is. On Windows the text is in the ANSI code page and its rules
// apply; on Linux it is UTF-8 (as file names are) and Unicode's apply.
AnsiString LowerCaseAfterTheFirstCharacter(const AnsiString& text);

// Where the file's own name begins in `path`: just after its last folder
// separator ('\\' or '/'), or at 0. In a double-byte code page a
// character's second byte may have the backslash's code without being one.
std::size_t FileNameStart(const AnsiString& path);

}  // namespace qm47::vcl
