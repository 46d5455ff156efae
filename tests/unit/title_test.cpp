// The application's default title, derived from the executable's name.

#include <gtest/gtest.h>

#include <vcl.h>

namespace {

struct TitleCase {
  const char* path;
  const char* title;
};

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, FileNameWithoutFolderAndExtensionInLowerCaseAfterTheFirstLetter) {
  EXPECT_EQ(TApplication::TitleFromExecutable(GetParam().path), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Executables, TitleTest,
                         ::testing::Values(TitleCase{"QM47.exe", "Qm47"},
                                           TitleCase{"qm47", "qm47"},
                                           TitleCase{"/usr/bin/qm47", "qm47"},
                                           TitleCase{"/home/me/build.d/linux/qm47", "qm47"},
                                           TitleCase{"C:\\Program Files\\QM47\\QM47.EXE", "Qm47"},
                                           TitleCase{"Z:\\tmp\\My.Tool.exe", "My.tool"},
                                           TitleCase{"q", "q"}));

}  // namespace
