// Loading the window description: each button lands in its field with its
// properties, and the tab order follows the description.

#include <gmock/gmock.h>

#include <iterator>
#include <string>
#include <vector>

#include "designed_buttons.h"
#include "form_fixture.h"

namespace qm47::test {

using ::testing::UnorderedElementsAreArray;

namespace {

using WindowDescriptionTest = FormTest;

// The form's fields, in the order of kDesignedButtons.
constexpr TButton* TQM47f1::* kFields[] = {&TQM47f1::buSendX, &TQM47f1::buSendY, &TQM47f1::buCloseConnection,
                                           &TQM47f1::buQuit, &TQM47f1::buOpenConnection};
static_assert(std::size(kFields) == kDesignedButtons.size());

TEST_F(WindowDescriptionTest, EachFieldHoldsItsButtonAsDesigned) {
  for (std::size_t i = 0; i < kDesignedButtons.size(); ++i) {
    const DesignedButton& expected = kDesignedButtons[i];
    SCOPED_TRACE(expected.name);
    const TButton* button = form->*kFields[i];
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Name(), expected.name);
    EXPECT_EQ(button->Caption(), expected.caption);
    EXPECT_EQ(button->BoundsRect(), (TRect{expected.left, expected.top, expected.width, expected.height}));
    EXPECT_EQ(button->Enabled(), expected.enabledAtStart);
    EXPECT_EQ(button->TabOrder(), expected.tabOrder);
    EXPECT_EQ(button->Form(), form);
  }
}

TEST_F(WindowDescriptionTest, TabOrderIsCreationOrderWithOpenLast) {
  std::vector<std::string> names;
  for (const TButton* button : form->TabOrderList()) names.push_back(button->Name());
  EXPECT_EQ(names, DesignedButtonNames());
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
  EXPECT_THAT(freed, UnorderedElementsAreArray(DesignedButtonNames()));
  EXPECT_EQ(Application.MainForm(), nullptr);
}

}  // namespace
}  // namespace qm47::test
