// Loading the window description: each button lands in its field with its
// properties, and the tab order follows the description.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "form_fixture.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

using WindowDescriptionTest = FormTest;

struct ButtonCase {
  TButton* TQM47f1::*field;
  const char* name;
  TRect bounds;
  bool enabled;
};

TEST_F(WindowDescriptionTest, EachFieldHoldsItsButtonCaptionedWithItsName) {
  const ButtonCase cases[] = {
      {&TQM47f1::buSendX, "buSendX", {8, 40, 75, 25}, false},
      {&TQM47f1::buSendY, "buSendY", {8, 72, 75, 25}, false},
      {&TQM47f1::buCloseConnection, "buCloseConnection", {160, 8, 113, 25}, false},
      {&TQM47f1::buQuit, "buQuit", {160, 72, 75, 25}, true},
      {&TQM47f1::buOpenConnection, "buOpenConnection", {8, 8, 129, 25}, true},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.name);
    const TButton* button = form->*expected.field;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Name(), expected.name);
    EXPECT_EQ(button->Caption(), expected.name);
    EXPECT_EQ(button->BoundsRect(), expected.bounds);
    EXPECT_EQ(button->Enabled(), expected.enabled);
    EXPECT_EQ(button->Form(), form);
  }
}

TEST_F(WindowDescriptionTest, TabOrderIsCreationOrderWithOpenLast) {
  std::vector<std::string> names;
  for (const TButton* button : form->TabOrderList()) names.push_back(button->Name());
  EXPECT_THAT(names, ElementsAre("buSendX", "buSendY", "buCloseConnection", "buQuit", "buOpenConnection"));
}

TEST_F(WindowDescriptionTest, FormTakesItsDesignedPlaceCaptionAndFont) {
  EXPECT_EQ(form->Name(), "QM47f1");
  EXPECT_EQ(form->Caption(), "QM47f1");
  EXPECT_EQ(form->BoundsRect(), (TRect{196, 578, 308, 210}));
  EXPECT_STREQ(form->Font().Name, "MS Sans Serif");
  EXPECT_EQ(form->Font().Height, -11);
  EXPECT_EQ(form->PixelsPerInch(), 96);
  EXPECT_EQ(form->TextHeight(), 13);
}

TEST_F(WindowDescriptionTest, FirstFormCreatedIsTheMainForm) { EXPECT_EQ(Application.MainForm(), form); }

// Owned by a button, so freed by the button's destructor: it notes which
// button went.
class FreedWithButton : public TComponent {
 public:
  FreedWithButton(TButton* button, std::vector<std::string>& freed)
      : TComponent(button), button_(button->Name()), freed_(freed) {}
  ~FreedWithButton() override { freed_.push_back(button_); }

 private:
  std::string button_;
  std::vector<std::string>& freed_;
};

TEST_F(WindowDescriptionTest, FreeingTheFormFreesItsButtons) {
  std::vector<std::string> freed;
  for (TButton* button : form->TabOrderList()) new FreedWithButton(button, freed);
  ASSERT_THAT(freed, ::testing::IsEmpty());

  owned.reset();
  EXPECT_THAT(freed, UnorderedElementsAre("buSendX", "buSendY", "buCloseConnection", "buQuit", "buOpenConnection"));
  EXPECT_EQ(Application.MainForm(), nullptr);
}

}  // namespace
