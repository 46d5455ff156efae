// QM47.exe's window as shipped, under its manifest (the common controls 6,
// per-monitor DPI awareness): the client area and every button where the
// window description puts them. Without a window manager the X window is the
// client area: the outer 308 x 210 at 196,578 shows as 300 x 183 at 200,601.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "qm47_wine_session.h"
#include "temporary_folder.h"

namespace qm47::test {
namespace {

TEST(WineWindow, ClientAreaAndButtonsAreAsDesigned) {
  Qm47WineSession session(Com1::Missing);
  // The outer window as designed, 308 x 210 at 196,578; X shows its client
  // area, inside the frame Windows draws around it (4-pixel borders and a
  // 19-pixel caption under Wine 8, a taller caption under Wine 10).
  const auto place = session.Screen().Geometry(session.MainWindow());
  ASSERT_TRUE(place);
  const FrameThickness frame = session.Frame();
  EXPECT_EQ(place->x, 196 + frame.left);
  EXPECT_EQ(place->y, 578 + frame.top);
  EXPECT_EQ(place->width, 308 - frame.left - frame.right);
  EXPECT_EQ(place->height, 210 - frame.top - frame.bottom);

  const auto controls = session.ControlsOf(kMainWindowTitle);
  EXPECT_EQ(controls.size(), 5U) << "the five buttons and nothing else";
  for (const DesignedButton& button : kDesignedButtons) {
    SCOPED_TRACE(button.name);
    const auto control =
        std::find_if(controls.begin(), controls.end(), [&](const Control& c) { return c.text == button.caption; });
    ASSERT_NE(control, controls.end());
    EXPECT_EQ(control->className, "Button");
    EXPECT_TRUE(control->visible);
    EXPECT_EQ(control->x, button.left);
    EXPECT_EQ(control->y, button.top);
    EXPECT_EQ(control->width, button.width);
    EXPECT_EQ(control->height, button.height);
  }
}

// The message box's title comes from the whole of the program's path, also
// one longer than MAX_PATH (260 characters): cut short at MAX_PATH, it was
// a piece of a folder's name.
TEST(WineWindow, TheTitleComesFromAPathLongerThanMaxPath) {
  constexpr std::size_t kWindowsPathLength = 358;  // Z: and the Unix path, then \QM47.exe
  const posix::TemporaryFolder folder("qm47-long-path");
  std::filesystem::path deep = folder.Path();
  const auto windowsLength = [&deep] { return 2 + deep.string().size() + std::string("/QM47.exe").size(); };
  ASSERT_LT(windowsLength(), 200U) << "the temporary folder's own path is too long for this case";
  while (windowsLength() + 1 + 100 < kWindowsPathLength) deep /= std::string(99, 'f') + "1";
  deep /= std::string(kWindowsPathLength - windowsLength() - 1, 'g');
  std::filesystem::create_directories(deep);
  const std::filesystem::path copy = deep / "QM47.exe";
  std::filesystem::copy_file(QM47_WIN32_EXE, copy);
  ASSERT_EQ(2 + copy.string().size(), kWindowsPathLength);

  WineRunOptions run;
  run.program = copy.string();
  Qm47WineSession session(Com1::Missing, desktop::kDefaultScreen, run);
  session.Click(buOpenConnection);
  EXPECT_TRUE(session.WaitForMessageBox(std::chrono::seconds(30))) << "no message box titled " << kWineMessageBoxTitle;
}

}  // namespace
}  // namespace qm47::test
