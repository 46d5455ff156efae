// Why an open or a send failed, where Windows' tools look for it: one line
// through OutputDebugString (what Wine's debugstr channel shows, as DebugView
// would) and one on standard error, which wine-run gives the program as a
// file (as `QM47.exe 2> why.txt` would); the message box says what it always
// says. A mapped COM1 with no device behind it opens and then fails every
// write, as a port whose device hung up does.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "qm47_wine_session.h"
#include "row_name.h"

namespace qm47::test {
namespace {

struct Failure {
  const char* name;
  Com1 com1;
  const ButtonPlace* click;  // after buOpenConnection, or nullptr
  const char* box;
  const char* line;    // how the reason begins
  const char* device;  // what QueryDosDevice said COM1 is, on standard error (Wine's channel doubles backslashes)
  const char* reason;  // and what it says
};

const Failure kFailures[] = {
    {"NoPort", Com1::Missing, nullptr, "Unable to open COM1", "QM47: cannot open COM1, ",
     "which no device is: ", "no such port on this computer (error 2: "},
    {"HungUp", Com1::Unplugged, &buSendX, "Unable to send", "QM47: cannot send to COM1 (",
     "\\Device\\Serial0): ", "error "},
};

class WineReason : public testing::TestWithParam<Failure> {};

// The program's stderr lines, and the debug channel's lines that carry an
// OutputDebugString text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST_P(WineReason, GoesToTheDebuggerAndARedirectedStandardErrorBesideTheUnchangedBox) {
  const Failure& row = GetParam();
  WineRunOptions run;
  run.wineDebug = "+debugstr";
  run.keepErrorOutput = true;
  Qm47WineSession session(row.com1, desktop::kDefaultScreen, run);
  session.Click(buOpenConnection);
  if (row.click != nullptr) session.Click(*row.click);
  const auto box = session.WaitForMessageBox();
  ASSERT_TRUE(box);
  const auto controls = session.ControlsOf(kWineMessageBoxTitle);
  EXPECT_TRUE(std::any_of(controls.begin(), controls.end(),
                          [&](const Control& control) { return control.visible && control.text == row.box; }));
  session.Screen().PressKey(*box, "Return");
  ASSERT_TRUE(session.Screen().WaitUntilNoWindow(kWineMessageBoxTitle, kWineWindowTimeout));
  session.Click(buQuit);
  ASSERT_EQ(session.WaitForExit(), 0);

  const std::vector<std::string> lines = Lines(session.Program().ErrorOutput());
  const auto reported = [&](const std::string& line) {
    const std::size_t at = line.find(row.line);
    return at != std::string::npos && line.find(row.reason, at) != std::string::npos;
  };
  // On standard error the line itself, from its first character.
  const auto onStandardError = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(std::string(row.line) + row.device, 0) == 0 && reported(line);
  });
  // Through the debugger, as Wine's channel quotes it: 0024:trace:debugstr:OutputDebugStringA "QM47: ..."
  const auto toTheDebugger = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(":debugstr:") != std::string::npos && reported(line);
  });
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_EQ(onStandardError, 1) << all;
  EXPECT_EQ(toTheDebugger, 1) << all;
}

INSTANTIATE_TEST_SUITE_P(Failures, WineReason, testing::ValuesIn(kFailures), RowName());

}  // namespace
}  // namespace qm47::test
