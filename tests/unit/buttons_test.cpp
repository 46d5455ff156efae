// Which buttons the form offers in each state, and what the clicks lead to.

#include <gmock/gmock.h>

#include <optional>

#include "designed_buttons.h"
#include "form_fixture.h"
#include "row_name.h"

namespace qm47::test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class ButtonsTest : public FormTest {
 protected:
  EnabledButtons ButtonsEnabled() const {
    EnabledButtons enabled;
    for (TButton* button :
         {form->buSendX, form->buSendY, form->buCloseConnection, form->buQuit, form->buOpenConnection}) {
      enabled[button->Name()] = button->Enabled();
    }
    return enabled;
  }

  TButton* ButtonNamed(const std::string& name) const {
    for (TButton* button :
         {form->buSendX, form->buSendY, form->buCloseConnection, form->buQuit, form->buOpenConnection}) {
      if (button->Name() == name) return button;
    }
    ADD_FAILURE() << "no button " << name;
    return nullptr;
  }

  static std::vector<LoggedCall> ButtonChanges() { return CallsTo({"Enable", "Disable"}); }

  const EnabledButtons connected = DesignedEnabledButtons(Connection::Connected);
};

struct ClicksCase {
  const char* name;
  bool portAvailable;
  bool sendsSucceed;
  std::vector<const char*> clicks;
  Connection expected;
  std::vector<std::string> messages;
  std::size_t opens;
  std::size_t writes;
  std::size_t closes;
  // The buttons' Enable and Disable calls in order, where the row is about them.
  std::optional<std::vector<LoggedCall>> buttonChanges;
};

class FormStateTest : public ButtonsTest, public ::testing::WithParamInterface<ClicksCase> {};

TEST_P(FormStateTest, ButtonsFollowTheConnection) {
  const ClicksCase& row = GetParam();
  if (!row.portAvailable) FileApi().nextHandle = INVALID_HANDLE_VALUE;
  if (!row.sendsSucceed) FileApi().writeResult = FALSE;
  CallLog().clear();

  for (const char* name : row.clicks) {
    if (TButton* button = ButtonNamed(name)) Click(button);
  }

  EXPECT_EQ(ButtonsEnabled(), DesignedEnabledButtons(row.expected));
  EXPECT_EQ(Messages(), row.messages);
  EXPECT_EQ(FileApi().creates.size(), row.opens);
  EXPECT_EQ(FileApi().writes.size(), row.writes);
  EXPECT_EQ(FileApi().closes.size(), row.closes);
  if (row.buttonChanges) {
    EXPECT_EQ(ButtonChanges(), *row.buttonChanges);
  }
}

constexpr Connection kNotConnected = Connection::NotConnected;
constexpr Connection kConnected = Connection::Connected;

INSTANTIATE_TEST_SUITE_P(
    Clicks, FormStateTest,
    ::testing::Values(
        ClicksCase{"AtStart", true, true, {}, kNotConnected, {}, 0, 0, 0, std::vector<LoggedCall>{}},
        // A disabled button ignores the click, so nothing opens, goes out or closes.
        ClicksCase{"DisabledButtonsDoNothing",
                   true,
                   true,
                   {"buSendX", "buSendY", "buCloseConnection"},
                   kNotConnected,
                   {},
                   0,
                   0,
                   0,
                   std::vector<LoggedCall>{}},
        ClicksCase{"SuccessfulOpen",
                   true,
                   true,
                   {"buOpenConnection"},
                   kConnected,
                   {},
                   1,
                   0,
                   0,
                   std::vector<LoggedCall>{{"Enable", "buSendX"},
                                           {"Enable", "buSendY"},
                                           {"Enable", "buCloseConnection"},
                                           {"Disable", "buOpenConnection"}}},
        // A failed open changes no button.
        ClicksCase{"FailedOpenTwice",
                   false,
                   true,
                   {"buOpenConnection", "buOpenConnection"},
                   kNotConnected,
                   {"Unable to open COM1", "Unable to open COM1"},
                   2,
                   0,
                   0,
                   std::vector<LoggedCall>{}},
        // Once open, the open button is disabled and cannot open again.
        ClicksCase{
            "OpenTwice", true, true, {"buOpenConnection", "buOpenConnection"}, kConnected, {}, 1, 0, 0, std::nullopt},
        ClicksCase{"FailedSendStaysConnected",
                   true,
                   false,
                   {"buOpenConnection", "buSendX"},
                   kConnected,
                   {"Unable to send"},
                   1,
                   1,
                   0,
                   std::nullopt},
        ClicksCase{"OpenThenClose",
                   true,
                   true,
                   {"buOpenConnection", "buCloseConnection"},
                   kNotConnected,
                   {},
                   1,
                   0,
                   1,
                   std::nullopt},
        ClicksCase{"CloseThenOpenAgain",
                   true,
                   true,
                   {"buOpenConnection", "buCloseConnection", "buOpenConnection"},
                   kConnected,
                   {},
                   2,
                   0,
                   1,
                   std::nullopt}),
    RowName());

TEST_F(ButtonsTest, ClicksWhenConnectedSendInOrder) {
  Click(form->buOpenConnection);
  Click(form->buSendX);
  Click(form->buSendY);
  Click(form->buSendX);

  // Each click its own write, each button its own byte, in click order.
  EXPECT_THAT(CallsTo({"CreateFileA", "WriteFile", "CloseHandle"}),
              ElementsAre(LoggedCall{"CreateFileA", "COM1"}, LoggedCall{"WriteFile", "X"}, LoggedCall{"WriteFile", "Y"},
                          LoggedCall{"WriteFile", "X"}));
  EXPECT_EQ(ButtonsEnabled(), connected) << "a send leaves the state as it was";
}

struct QuitCase {
  const char* name;
  bool connectFirst;
};

class QuitTest : public ButtonsTest, public ::testing::WithParamInterface<QuitCase> {};

// Quitting asks nothing, and leaves the port for the system to release.
TEST_P(QuitTest, QuitTerminatesWithoutQuestionOrClose) {
  if (GetParam().connectFirst) Click(form->buOpenConnection);
  CallLog().clear();
  Click(form->buQuit);

  EXPECT_THAT(CallLog(), ElementsAre(LoggedCall{"Terminate", ""}));
  EXPECT_THAT(Messages(), IsEmpty());
  EXPECT_THAT(FileApi().closes, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(States, QuitTest,
                         ::testing::Values(QuitCase{"NotConnected", false}, QuitCase{"Connected", true}), RowName());

TEST_F(ButtonsTest, ClosingTheMainFormTerminates) {
  ASSERT_EQ(Application.MainForm(), form);
  CallLog().clear();
  form->Close();
  EXPECT_THAT(CallLog(), ElementsAre(LoggedCall{"Terminate", ""}));
}

}  // namespace
}  // namespace qm47::test
