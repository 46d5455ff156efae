// std::string's out-of-line replace, instantiated in QM47.exe itself:
// - basic_string<char>::_M_replace_cold
//
// GCC 13 and later's libstdc++ (Debian 13 has 14) declares this member, the
// rarely taken path of every replace and insert whose source overlaps the
// string, as instantiated in the library alone, even for C++20, where it
// leaves the rest of std::string to the program. The library's copy lives
// in string-inst.o with every other member of std::string, and those bring
// the exception runtime, the verbose terminate handler and the demangler:
// QM47.exe grew from 40 KiB to 200 KiB whenever its code inserted into a
// string (a + b of two temporaries is one). Instantiated here, the linker
// finds it in the program and never reads string-inst.o. Older libstdc++
// has no such member and instantiates all it needs in the program; the
// build compiles this file only where the member exists.

#include <string>

template void std::string::_M_replace_cold(char* where, std::string::size_type replaced, const char* source,
                                           std::string::size_type inserted, std::string::size_type moved);
