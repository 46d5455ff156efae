// What the desktop and screen readers are told about the main window: its
// icon (the program's MAINICON picture), and what it and its buttons are.

#include <QAccessible>
#include <QIcon>
#include <QImage>

#include <algorithm>
#include <memory>

#include "qt_form_fixture.h"

namespace qm47::test {
namespace {

using WindowIconTest = QtFormTest;

// The test program carries the program's resources, as the program does.
TEST_F(WindowIconTest, IsTheProgramsPictureInEverySizeItCarries) {
  ASSERT_NE(Window(), nullptr);
  const QIcon icon = Window()->windowIcon();
  QList<QSize> sizes = icon.availableSizes();
  std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
  EXPECT_EQ(sizes, (QList<QSize>{QSize(32, 32), QSize(64, 64), QSize(128, 128)}));

  const QImage drawn(QStringLiteral(QM47_ICON_32_PNG));
  ASSERT_FALSE(drawn.isNull()) << QM47_ICON_32_PNG;
  const QImage shown = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(drawn.format());
  EXPECT_EQ(shown, drawn);
}

using AccessibleTest = QtFormTest;

TEST_F(AccessibleTest, TheMainWindowIsAWindowNamedByItsCaption) {
  QAccessibleInterface* described = QAccessible::queryAccessibleInterface(Window());
  ASSERT_NE(described, nullptr);
  EXPECT_EQ(described->role(), QAccessible::Window);
  EXPECT_EQ(described->text(QAccessible::Name), "QM47f1");
  EXPECT_EQ(described->childCount(), 5);
}

TEST_F(AccessibleTest, ButtonsArePushButtonsWithTheirNamesAndStates) {
  struct Row {
    const char* name;
    bool enabled;
  };
  for (const Row& row : {Row{"buSendX", false}, Row{"buSendY", false}, Row{"buCloseConnection", false},
                         Row{"buQuit", true}, Row{"buOpenConnection", true}}) {
    SCOPED_TRACE(row.name);
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(Button(row.name));
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->role(), QAccessible::Button);
    EXPECT_EQ(described->text(QAccessible::Name), row.name);
    EXPECT_EQ(described->state().disabled, !row.enabled);
    EXPECT_TRUE(described->state().focusable);
    EXPECT_EQ(described->parent(), QAccessible::queryAccessibleInterface(Window()));
  }
}

// A widget that is no form keeps the role Qt gives it.
TEST_F(AccessibleTest, OtherWidgetsAreLeftToQt) {
  auto plain = std::make_unique<QWidget>();
  QAccessibleInterface* described = QAccessible::queryAccessibleInterface(plain.get());
  ASSERT_NE(described, nullptr);
  EXPECT_NE(described->role(), QAccessible::Window);
}

}  // namespace
}  // namespace qm47::test
