// Which buttons the form offers in each state, and what the clicks lead to.

#include <gmock/gmock.h>

#include <map>

#include "designed_buttons.h"
#include "form_fixture.h"

namespace qm47::test {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Enabled = std::map<std::string, bool>;

class ButtonsTest : public FormTest {
 protected:
  Enabled enabledStates() const {
    Enabled states;
    for (TButton* button : {form->buSendX, form->buSendY, form->buCloseConnection, form->buQuit,
                            form->buOpenConnection}) {
      states[button->Name()] = button->Enabled();
    }
    return states;
  }

  static std::vector<LoggedCall> buttonChanges() { return CallsTo({"Enable", "Disable"}); }

  static Enabled designedAtStart() {
    Enabled states;
    for (const DesignedButton& button : kDesignedButtons) states[button.name] = button.enabledAtStart;
    return states;
  }

  const Enabled notConnected = designedAtStart();
  const Enabled connected{{"buSendX", true}, {"buSendY", true}, {"buCloseConnection", true},
                          {"buQuit", true}, {"buOpenConnection", false}};
};

TEST_F(ButtonsTest, StartsNotConnected) { EXPECT_EQ(enabledStates(), notConnected); }

TEST_F(ButtonsTest, DisabledSendButtonsSendNothing) {
  click(form->buSendX);
  click(form->buSendY);
  click(form->buCloseConnection);
  EXPECT_THAT(FileApi().writes, IsEmpty());
  EXPECT_THAT(FileApi().closes, IsEmpty());
}

TEST_F(ButtonsTest, SuccessfulOpenEnablesTheSendsAndCloseThenDisablesOpen) {
  CallLog().clear();
  click(form->buOpenConnection);

  EXPECT_EQ(enabledStates(), connected);
  EXPECT_THAT(buttonChanges(),
              ElementsAre(LoggedCall{"Enable", "buSendX"}, LoggedCall{"Enable", "buSendY"},
                          LoggedCall{"Enable", "buCloseConnection"}, LoggedCall{"Disable", "buOpenConnection"}));
}

TEST_F(ButtonsTest, FailedOpenChangesNoButton) {
  FileApi().nextHandle = INVALID_HANDLE_VALUE;
  CallLog().clear();
  click(form->buOpenConnection);
  click(form->buOpenConnection);

  EXPECT_EQ(enabledStates(), notConnected);
  EXPECT_THAT(buttonChanges(), IsEmpty());
  EXPECT_THAT(Messages(), ElementsAre("Unable to open COM1", "Unable to open COM1"));
}

TEST_F(ButtonsTest, OpenButtonCannotOpenTwice) {
  click(form->buOpenConnection);
  click(form->buOpenConnection);
  EXPECT_EQ(FileApi().creates.size(), 1u);
}

TEST_F(ButtonsTest, ClicksWhenConnectedSendInOrder) {
  click(form->buOpenConnection);
  click(form->buSendX);
  click(form->buSendY);
  click(form->buSendX);

  // Each click its own write, each button its own byte, in click order.
  EXPECT_THAT(CallsTo({"CreateFileA", "WriteFile", "CloseHandle"}),
              ElementsAre(LoggedCall{"CreateFileA", "COM1"}, LoggedCall{"WriteFile", "X"},
                          LoggedCall{"WriteFile", "Y"}, LoggedCall{"WriteFile", "X"}));
  EXPECT_EQ(enabledStates(), connected) << "a send leaves the state as it was";
}

TEST_F(ButtonsTest, FailedSendStaysConnected) {
  click(form->buOpenConnection);
  FileApi().writeResult = FALSE;
  click(form->buSendX);
  EXPECT_EQ(enabledStates(), connected);
}

TEST_F(ButtonsTest, CloseGoesBackToNotConnectedAndOpenWorksAgain) {
  click(form->buOpenConnection);
  click(form->buCloseConnection);

  EXPECT_EQ(enabledStates(), notConnected);
  EXPECT_EQ(FileApi().closes.size(), 1u);

  click(form->buOpenConnection);
  EXPECT_EQ(enabledStates(), connected);
  EXPECT_EQ(FileApi().creates.size(), 2u);
}

struct QuitCase {
  const char* name;
  bool connectFirst;
};

class QuitTest : public ButtonsTest, public ::testing::WithParamInterface<QuitCase> {};

// Quitting asks nothing, and leaves the port for the system to release.
TEST_P(QuitTest, QuitTerminatesWithoutQuestionOrClose) {
  if (GetParam().connectFirst) click(form->buOpenConnection);
  CallLog().clear();
  click(form->buQuit);

  EXPECT_THAT(CallLog(), ElementsAre(LoggedCall{"Terminate", ""}));
  EXPECT_THAT(Messages(), IsEmpty());
  EXPECT_THAT(FileApi().closes, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(States, QuitTest,
                         ::testing::Values(QuitCase{"NotConnected", false}, QuitCase{"Connected", true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ButtonsTest, ClosingTheMainFormTerminates) {
  ASSERT_EQ(Application.MainForm(), form);
  CallLog().clear();
  form->Close();
  EXPECT_THAT(CallLog(), ElementsAre(LoggedCall{"Terminate", ""}));
}

}  // namespace
}  // namespace qm47::test
