// Where the backend takes a window's resolution from, on each kind of
// system: GetDpiForWindow where it exists (Windows 10 1607 on), else its
// monitor's effective resolution from GetDpiForMonitor (8.1 to 10 1511), else
// the system's (XP to 8). Wine has both functions, so the older systems are
// shown by leaving them out of the sources, one at a time.

#include <string>

#include "backend.h"
#include "native_window.h"
#include "row_name.h"

namespace qm47::test {
namespace {

using qm47::vcl::win32::ResolutionSources;
using qm47::vcl::win32::SystemPixelsPerInch;
using qm47::vcl::win32::WindowPixelsPerInch;

// What the stand-ins below were asked, and what they answer.
struct Asked {
  HMONITOR monitor = nullptr;
  int type = -1;
};
Asked asked;
UINT monitorAnswer = 0;
HRESULT monitorResult = S_OK;

UINT WINAPI WindowSays144(HWND /*window*/) { return 144; }
UINT WINAPI WindowSaysNothing(HWND /*window*/) { return 0; }
HRESULT WINAPI MonitorSays(HMONITOR monitor, int type, UINT* x, UINT* y) {
  asked = {monitor, type};
  *x = monitorAnswer;
  *y = monitorAnswer;
  return monitorResult;
}

struct Sources {
  const char* name;
  ResolutionSources sources;
  UINT monitorAnswer;
  HRESULT monitorResult;
  int expected;  // 0: the system's
};

void PrintTo(const Sources& row, std::ostream* out) { *out << row.name; }

const Sources kSources[] = {
    {"Windows10From1607TheWindowsOwn", {WindowSays144, MonitorSays}, 120, S_OK, 144},
    {"Windows81To10Version1511TheMonitors", {nullptr, MonitorSays}, 168, S_OK, 168},
    {"AWindowWithoutAnAnswerTakesItsMonitors", {WindowSaysNothing, MonitorSays}, 192, S_OK, 192},
    {"AFailedMonitorQueryTakesTheSystems", {nullptr, MonitorSays}, 168, E_INVALIDARG, 0},
    {"WindowsXPTo8TheSystems", {nullptr, nullptr}, 0, S_OK, 0},
};

class ResolutionSourceTest : public NativeFormTest, public ::testing::WithParamInterface<Sources> {};

TEST_P(ResolutionSourceTest, TheWindowsResolutionComesFromTheNewestSourceThereIs) {
  const Sources& row = GetParam();
  asked = {};
  monitorAnswer = row.monitorAnswer;
  monitorResult = row.monitorResult;
  const int expected = row.expected != 0 ? row.expected : SystemPixelsPerInch();
  EXPECT_EQ(WindowPixelsPerInch(window, row.sources), expected);
  if (row.sources.forMonitor != nullptr && row.sources.forWindow != WindowSays144) {
    EXPECT_EQ(asked.monitor, MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)) << "the window's own monitor";
    EXPECT_EQ(asked.type, 0) << "MDT_EFFECTIVE_DPI, the scale the user chose";
  }
}

INSTANTIATE_TEST_SUITE_P(Systems, ResolutionSourceTest, ::testing::ValuesIn(kSources), RowName());

// The system's own GetDpiForMonitor, found in shcore.dll as on Windows 8.1,
// says what GetDpiForWindow says of a window on that monitor.
TEST_F(NativeFormTest, ShcoresGetDpiForMonitorAgreesWithGetDpiForWindow) {
  const ResolutionSources system = qm47::vcl::win32::SystemResolutionSources();
  if (system.forWindow == nullptr) GTEST_SKIP() << "no GetDpiForWindow here to compare with";
  HMODULE shcore = LoadLibraryA("shcore.dll");
  ASSERT_NE(shcore, nullptr);
  const auto getDpiForMonitor = reinterpret_cast<qm47::vcl::win32::GetDpiForMonitorFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
  ASSERT_NE(getDpiForMonitor, nullptr);
  EXPECT_EQ(WindowPixelsPerInch(window, ResolutionSources{nullptr, getDpiForMonitor}),
            static_cast<int>(system.forWindow(window)));
  EXPECT_EQ(WindowPixelsPerInch(window, ResolutionSources{nullptr, getDpiForMonitor}), OnScreen(96));
}

}  // namespace
}  // namespace qm47::test
