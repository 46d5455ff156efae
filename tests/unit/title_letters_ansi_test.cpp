// On Windows a file name as GetModuleFileNameA gives it is in the ANSI code
// page, and its letters are that code page's. The rows are written in code
// page 1252, Western European, which Wine gives a prefix in any locale.

#include "title_test.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace qm47::test {
namespace {

TEST(AnsiCodePageTest, IsTheOneTheRowsAreWrittenIn) { EXPECT_EQ(GetACP(), 1252U); }

INSTANTIATE_TEST_SUITE_P(
    AnsiLetters, TitleTest,
    ::testing::Values(TitleCase{"LatinWithUmlauts", "C:\\Tools\\Q\xC4\xD6" "47.exe", "Q\xE4\xF6" "47"},
                      TitleCase{"FirstLetterStays", "\xC4\xD6\xDC.exe", "\xC4\xF6\xFC"},
                      // S and Y with caron and diaeresis sit in 1252's 0x80-0x9F block.
                      TitleCase{"LettersOutsideLatin1", "Q\x8A\x9F.exe", "Q\x9A\xFF"},
                      TitleCase{"SignsThatAreNoLetters", "Q\xA9\xD7.exe", "Q\xA9\xD7"}),
    TitleCaseName);

}  // namespace
}  // namespace qm47::test
