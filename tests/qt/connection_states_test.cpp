// Which buttons the window offers after clicks on Open and Close, with the
// recording file API answering the opens.

#include "designed_buttons.h"
#include "qt_form_fixture.h"
#include "row_name.h"

namespace qm47::test {
namespace {

constexpr Connection kNotConnected = Connection::NotConnected;
constexpr Connection kConnected = Connection::Connected;

struct ClicksCase {
  const char* name;
  bool portAvailable;
  std::vector<const char*> clicks;
  Connection expected;
  std::vector<QString> messages;
  std::size_t opens;
  std::size_t closes;
};

class ConnectionStatesTest : public QtFormTest, public ::testing::WithParamInterface<ClicksCase> {
 protected:
  EnabledButtons ButtonsEnabled() const {
    EnabledButtons enabled;
    for (const DesignedButton& designed : kDesignedButtons) enabled[designed.name] = Button(designed.name)->isEnabled();
    return enabled;
  }
};

TEST_P(ConnectionStatesTest, ButtonsFollowTheConnection) {
  const ClicksCase& row = GetParam();
  if (!row.portAvailable) FileApi().nextHandle = INVALID_HANDLE_VALUE;
  AnswerMessageBoxes();
  form->Show();

  for (const char* name : row.clicks) Button(name)->click();

  EXPECT_EQ(ButtonsEnabled(), DesignedEnabledButtons(row.expected));
  EXPECT_EQ(answeredTexts, row.messages);
  EXPECT_EQ(FileApi().creates.size(), row.opens);
  EXPECT_EQ(FileApi().closes.size(), row.closes);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ConnectionStatesTest,
    ::testing::Values(
        ClicksCase{"AtStart", true, {}, kNotConnected, {}, 0, 0},
        ClicksCase{"SuccessfulOpen", true, {"buOpenConnection"}, kConnected, {}, 1, 0},
        ClicksCase{"FailedOpen", false, {"buOpenConnection"}, kNotConnected, {"Unable to open COM1"}, 1, 0},
        ClicksCase{"FailedOpenTwice",
                   false,
                   {"buOpenConnection", "buOpenConnection"},
                   kNotConnected,
                   {"Unable to open COM1", "Unable to open COM1"},
                   2,
                   0},
        ClicksCase{"OpenThenClose", true, {"buOpenConnection", "buCloseConnection"}, kNotConnected, {}, 1, 1},
        ClicksCase{"CloseThenOpenAgain",
                   true,
                   {"buOpenConnection", "buCloseConnection", "buOpenConnection"},
                   kConnected,
                   {},
                   2,
                   1},
        // A disabled button ignores the click, so nothing opens or closes.
        ClicksCase{
            "DisabledButtonsDoNothing", true, {"buSendX", "buSendY", "buCloseConnection"}, kNotConnected, {}, 0, 0}),
    RowName());

// What reaches the port from the window's buttons.
TEST_F(QtFormTest, SendButtonsWriteTheirByteOnTheOpenedHandle) {
  form->Show();
  for (const char* name : {"buOpenConnection", "buSendX", "buSendY", "buSendX"}) Button(name)->click();

  ASSERT_EQ(FileApi().writes.size(), 3u);
  EXPECT_EQ(FileApi().writes[0].bytes + FileApi().writes[1].bytes + FileApi().writes[2].bytes, "XYX");
  EXPECT_EQ(FileApi().writes[2].file, FileApi().nextHandle);
}

}  // namespace
}  // namespace qm47::test
