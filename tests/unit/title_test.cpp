#include "title_test.h"
#include "row_name.h"

#include <vcl.h>

namespace qm47::test {
namespace {

TEST_P(TitleTest, FileNameWithoutFolderAndExtensionInLowerCaseAfterTheFirstLetter) {
  EXPECT_EQ(TApplication::TitleFromExecutable(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(
    Executables, TitleTest,
    ::testing::Values(TitleCase{"WindowsExecutable", "QM47.exe", "Qm47"}, TitleCase{"LinuxExecutable", "qm47", "qm47"},
                      TitleCase{"InAFolder", "/usr/bin/qm47", "qm47"},
                      TitleCase{"DotInAFolder", "/home/me/build.d/linux/qm47", "qm47"},
                      TitleCase{"WindowsFolderAndUpperCaseExtension", "C:\\Program Files\\QM47\\QM47.EXE", "Qm47"},
                      TitleCase{"OnlyTheLastExtension", "Z:\\tmp\\My.Tool.exe", "My.tool"},
                      TitleCase{"OneLetter", "q", "q"}),
    RowName());

}  // namespace
}  // namespace qm47::test
