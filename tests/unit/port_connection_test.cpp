// The open and the sends, seen through the calls they make on the file API.

#include <gmock/gmock.h>

#include <functional>

#include "form_fixture.h"
#include "row_name.h"

namespace qm47::test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using PortConnectionTest = FormTest;

const HANDLE kPort = reinterpret_cast<HANDLE>(0x1234);

TEST_F(PortConnectionTest, OpensComOneForExclusiveWriteWithTheExactArguments) {
  form->buOpenConnectionClick(nullptr);

  ASSERT_EQ(FileApi().creates.size(), 1u);
  const auto& call = FileApi().creates[0];
  EXPECT_EQ(call.fileName, "COM1");
  EXPECT_EQ(call.desiredAccess, 0x40000000u);
  EXPECT_EQ(call.shareMode, 0u);
  EXPECT_EQ(call.securityAttributes, nullptr);
  EXPECT_EQ(call.creationDisposition, 3u);
  EXPECT_EQ(call.flagsAndAttributes, 0x80u);
  EXPECT_EQ(call.templateFile, nullptr);
  EXPECT_THAT(Messages(), IsEmpty());
}

TEST_F(PortConnectionTest, HandleIsZeroBeforeAnyOpen) {
  form->buSendXClick(nullptr);
  ASSERT_EQ(FileApi().writes.size(), 1u);
  EXPECT_EQ(FileApi().writes[0].file, nullptr);
}

TEST_F(PortConnectionTest, FailedOpenKeepsTheInvalidHandleAndSaysSoEachTime) {
  FileApi().nextHandle = INVALID_HANDLE_VALUE;

  for (int attempt = 1; attempt <= 3; ++attempt) {
    form->buOpenConnectionClick(nullptr);
    EXPECT_EQ(Messages().size(), static_cast<std::size_t>(attempt));
  }
  EXPECT_THAT(Messages(), ElementsAre("Unable to open COM1", "Unable to open COM1", "Unable to open COM1"));

  // A send now goes to whatever the last open returned.
  form->buSendXClick(nullptr);
  ASSERT_EQ(FileApi().writes.size(), 1u);
  EXPECT_EQ(FileApi().writes[0].file, INVALID_HANDLE_VALUE);
}

TEST_F(PortConnectionTest, OpenSucceedsOnceThePortHasBecomeFree) {
  FileApi().nextHandle = INVALID_HANDLE_VALUE;
  form->buOpenConnectionClick(nullptr);
  FileApi().nextHandle = kPort;
  form->buOpenConnectionClick(nullptr);

  EXPECT_THAT(Messages(), ElementsAre("Unable to open COM1"));
  form->buSendYClick(nullptr);
  EXPECT_EQ(FileApi().writes.at(0).file, kPort);
}

struct SendCase {
  const char* name;
  void (TQM47f1::*handler)(TObject*);
  std::string bytes;
};

class SendTest : public FormTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTest, OneWriteOfOneByteOnTheOpenedHandle) {
  form->buOpenConnectionClick(nullptr);
  // Not `(form->*handler)(nullptr)`: GCC 12's -fsanitize=vptr checks a
  // wrong address for the fixture's member there and reports an error.
  std::invoke(GetParam().handler, form, nullptr);

  ASSERT_EQ(FileApi().writes.size(), 1u);
  const auto& write = FileApi().writes[0];
  EXPECT_EQ(write.file, kPort);
  EXPECT_EQ(write.bytes, GetParam().bytes);
  EXPECT_TRUE(write.countPointerGiven);
  EXPECT_EQ(write.overlapped, nullptr);
  EXPECT_THAT(Messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Commands, SendTest,
                         ::testing::Values(SendCase{"X", &TQM47f1::buSendXClick, "\x58"},
                                           SendCase{"Y", &TQM47f1::buSendYClick, "\x59"}),
                         RowName());

struct FailedWriteCase {
  const char* name;
  BOOL result;
  DWORD bytesTaken;
};

class FailedWriteTest : public FormTest, public ::testing::WithParamInterface<FailedWriteCase> {};

// A short write lost part of the command as surely as a failed one did.
TEST_P(FailedWriteTest, SaysUnableToSendAndTheNextSendUsesTheSameHandle) {
  form->buOpenConnectionClick(nullptr);
  FileApi().writeResult = GetParam().result;
  FileApi().bytesTaken = GetParam().bytesTaken;
  form->buSendXClick(nullptr);

  EXPECT_THAT(Messages(), ElementsAre("Unable to send"));

  FileApi().writeResult = TRUE;
  FileApi().bytesTaken.reset();
  form->buSendYClick(nullptr);

  EXPECT_THAT(Messages(), ElementsAre("Unable to send"));
  ASSERT_EQ(FileApi().writes.size(), 2u);
  EXPECT_EQ(FileApi().writes[1].file, kPort);
  EXPECT_EQ(FileApi().writes[1].bytes, "Y");
  EXPECT_EQ(FileApi().creates.size(), 1u) << "no second open";
  EXPECT_THAT(FileApi().closes, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Writes, FailedWriteTest,
                         ::testing::Values(FailedWriteCase{"Failed", FALSE, 0},
                                           FailedWriteCase{"FailedAfterPart", FALSE, 1},
                                           FailedWriteCase{"Short", TRUE, 0}),
                         RowName());

TEST_F(PortConnectionTest, CloseReleasesTheHandleAndAllowsANewOpen) {
  form->buOpenConnectionClick(nullptr);
  form->buCloseConnectionClick(nullptr);
  EXPECT_THAT(FileApi().closes, ElementsAre(kPort));

  const HANDLE second = reinterpret_cast<HANDLE>(0x5678);
  FileApi().nextHandle = second;
  form->buOpenConnectionClick(nullptr);
  form->buSendXClick(nullptr);
  ASSERT_EQ(FileApi().writes.size(), 1u);
  EXPECT_EQ(FileApi().writes[0].file, second);
  EXPECT_THAT(Messages(), IsEmpty());
}

}  // namespace
}  // namespace qm47::test
