// What the desktop learns of the main window from the X server (its icon,
// its class) and what a screen reader learns from AT-SPI.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>

#include "accessibility_bus.h"
#include "qm47_session.h"

namespace qm47::test {
namespace {

TEST(WindowIdentity, IconIsTheProgramsPictureAndTheClassIsQm47) {
  Qm47Session session;
  const std::vector<desktop::IconImage> icons = session.Screen().Icons(session.MainWindow());
  std::vector<int> sizes;
  for (const desktop::IconImage& icon : icons) sizes.push_back(icon.width);
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<int>{32, 64, 128})) << "_NET_WM_ICON";

  // The 32 x 32 one is MAINICON's drawing, pixel for pixel.
  const QImage drawn = QImage(QStringLiteral(QM47_ICON_32_PNG)).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(drawn.isNull()) << QM47_ICON_32_PNG;
  const auto icon32 =
      std::find_if(icons.begin(), icons.end(), [](const desktop::IconImage& icon) { return icon.width == 32; });
  ASSERT_NE(icon32, icons.end());
  ASSERT_EQ(icon32->height, 32);
  int differing = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (icon32->pixels[static_cast<std::size_t>(y * 32 + x)] != drawn.pixel(x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "pixels that differ from " << QM47_ICON_32_PNG;

  // qm47.desktop's name: desktops match the window to its entry by it.
  const auto windowClass = session.Screen().ClassOf(session.MainWindow());
  ASSERT_TRUE(windowClass);
  EXPECT_EQ(windowClass->instance, "qm47");
  EXPECT_EQ(windowClass->className, "qm47");
}

TEST(ScreenReader, SeesAFrameWithTheFiveButtons) {
  AccessibilityBus accessibility;
  Qm47Session session(SessionOptions{device::Pty::Slave::Usable,
                                     desktop::kDefaultScreen,
                                     {{"DBUS_SESSION_BUS_ADDRESS", accessibility.SessionBusAddress()}}});
  const std::vector<AccessibleObject> tree = accessibility.ApplicationTree("qm47");
  ASSERT_GE(tree.size(), 7U) << "the application, its window and five buttons";
  EXPECT_EQ(tree[0].role, kAtspiRoleApplication);

  const auto window = std::find_if(tree.begin(), tree.end(), [](const AccessibleObject& object) {
    return object.depth == 1 && object.name == "QM47f1";
  });
  ASSERT_NE(window, tree.end());
  EXPECT_EQ(window->role, kAtspiRoleFrame);
  EXPECT_TRUE(window->Has("active"));

  struct Row {
    const char* name;
    bool enabled;
    bool focused;
  };
  for (const Row& row :
       {Row{"buSendX", false, false}, Row{"buSendY", false, false}, Row{"buCloseConnection", false, false},
        Row{"buQuit", true, true}, Row{"buOpenConnection", true, false}}) {
    SCOPED_TRACE(row.name);
    const auto button = std::find_if(tree.begin(), tree.end(), [&row](const AccessibleObject& object) {
      return object.depth == 2 && object.name == row.name;
    });
    ASSERT_NE(button, tree.end());
    EXPECT_EQ(button->role, kAtspiRolePushButton);
    EXPECT_EQ(button->Has("enabled"), row.enabled);
    EXPECT_EQ(button->Has("sensitive"), row.enabled);
    EXPECT_EQ(button->Has("focused"), row.focused);
    EXPECT_TRUE(button->Has("focusable"));
    EXPECT_TRUE(button->Has("showing"));
  }
}

}  // namespace
}  // namespace qm47::test
