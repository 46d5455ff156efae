// On Windows a file name as GetModuleFileNameA gives it is in the ANSI code
// page, and its letters are that code page's. Each run has one code page:
// the usual one is 1252, Western European, which Wine gives a prefix in any
// locale but a few; the Japanese run (tests/unit/CMakeLists.txt) has 932,
// Shift-JIS, whose characters may take two bytes. Each table's rows are
// written in its code page and exist only in the run that has it.

#include <cstdlib>
#include <string>
#include <vector>

#include "row_name.h"
#include "title_test.h"

#include <windows.h>

namespace qm47::test {
namespace {

// The run says which code page it is given; a locale that did not take
// shows here, not as missing rows.
TEST(AnsiCodePageTest, IsTheOneTheRunIsGiven) {
  const char* expected = std::getenv("QM47_EXPECTED_ANSI_CODE_PAGE");
  EXPECT_EQ(GetACP(), expected != nullptr ? std::stoul(expected) : 1252U);
}

std::vector<TitleCase> InCodePage(UINT codePage, std::vector<TitleCase> rows) {
  return GetACP() == codePage ? rows : std::vector<TitleCase>{};
}

INSTANTIATE_TEST_SUITE_P(
    AnsiLetters, TitleTest,
    ::testing::ValuesIn(InCodePage(1252, {TitleCase{"LatinWithUmlauts",
                                                    "C:\\Tools\\Q\xC4\xD6"
                                                    "47.exe",
                                                    "Q\xE4\xF6"
                                                    "47"},
                                          TitleCase{"FirstLetterStays", "\xC4\xD6\xDC.exe", "\xC4\xF6\xFC"},
                                          // S and Y with caron and diaeresis sit in 1252's 0x80-0x9F block.
                                          TitleCase{"LettersOutsideLatin1", "Q\x8A\x9F.exe", "Q\x9A\xFF"},
                                          TitleCase{"SignsThatAreNoLetters", "Q\xA9\xD7.exe", "Q\xA9\xD7"}})),
    RowName());

// Katakana A is 0x83 0x41: its second byte is also the code of "A", which a
// title that took the first character for one byte would lower to "a".
INSTANTIATE_TEST_SUITE_P(DoubleByteLetters, TitleTest,
                         ::testing::ValuesIn(InCodePage(
                             932,
                             {TitleCase{"FirstCharacterOfTwoBytesStays", "C:\\Tools\\\x83\x41QM.exe", "\x83\x41qm"},
                              TitleCase{"TwoByteCharacterAfterTheFirst", "C:\\Tools\\Q\x83\x41M.exe", "Q\x83\x41m"},
                              TitleCase{"OnlyATwoByteCharacter", "\x83\x41.exe", "\x83\x41"},
                              // Katakana SO is 0x83 0x5C: its second byte is also the code
                              // of the backslash, which is no folder's end there.
                              TitleCase{"TwoByteCharacterEndingInABackslashsCode",
                                        "C:\\Tools\\\x83\x5C"
                                        "47.exe",
                                        "\x83\x5C"
                                        "47"},
                              TitleCase{"FolderNamedWithSuchACharacter", "C:\\\x83\x5C\\QM47.exe", "Qm47"}})),
                         RowName());

}  // namespace
}  // namespace qm47::test
