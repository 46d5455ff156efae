// On Linux a file name is UTF-8 and its letters are Unicode's, whatever the
// locale the program runs in (these tests run in the C locale, where the C
// library alone knows no letter beyond ASCII).

#include "row_name.h"
#include "title_test.h"

namespace qm47::test {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Utf8Letters, TitleTest,
    ::testing::Values(TitleCase{"LatinWithUmlauts", "/usr/bin/QÄÖ47", "Qäö47"},
                      TitleCase{"WindowsExecutableWithUmlauts", "QÄÖ47.exe", "Qäö47"},
                      TitleCase{"FirstLetterOfTwoBytesStays", "ÄÖÜ", "Äöü"},
                      TitleCase{"Cyrillic", "/opt/ПРИБОР", "Прибор"}, TitleCase{"Greek", "ΘΥΡΑ.bin", "Θυρα"},
                      // Not UTF-8 (Latin-1 "QÄX"): the stray byte stays, the letters around it still change.
                      TitleCase{"BytesThatAreNotUtf8Stay", "Q\xC4X", "Q\xC4x"},
                      TitleCase{"TruncatedSequenceAtTheEndStays", "QA\xC3", "Qa\xC3"}),
    RowName());

}  // namespace
}  // namespace qm47::test
