// The signals that end a desktop session's programs (a logout, a closed
// terminal, Ctrl-C) end Run as Quit does: from the main loop, from a message
// box's loop, and without a box that was about to be shown on the way out.

#include <QApplication>

#include <signal.h>

#include "qt_form_fixture.h"
#include "row_name.h"

namespace qm47::test {
namespace {

struct EndingSignal {
  const char* name;
  int signal;
};

class EndingSignalTest : public QtFormTest, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(EndingSignalTest, EndsRunAsQuitDoes) {
  Button("buOpenConnection")->click();
  RunUntilTerminated([] { ::raise(GetParam().signal); });
  EXPECT_TRUE(Application.Terminated());
  EXPECT_TRUE(FileApi().closes.empty()) << "the exit handlers release the port, as after Quit";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         ::testing::Values(EndingSignal{"Term", SIGTERM}, EndingSignal{"Hup", SIGHUP},
                                           EndingSignal{"Int", SIGINT}),
                         RowName());

using SessionEndTest = QtFormTest;

// Ctrl-C pressed twice, or a session manager that insists: the program is
// still ending as Quit does, not killed halfway with the port held.
TEST_F(SessionEndTest, ASecondSignalDoesNotCutTheEndingShort) {
  Button("buOpenConnection")->click();
  RunUntilTerminated([] {
    ::raise(SIGINT);
    ::raise(SIGINT);
  });
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(SessionEndTest, EndsAMessageBoxThatIsUpAndThenRun) {
  FileApi().writeResult = FALSE;
  Button("buOpenConnection")->click();
  QString boxText;
  QTimer boxWatch;
  QObject::connect(&boxWatch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    boxWatch.stop();
    boxText = box->text();
    ::raise(SIGTERM);  // the box stays up: only the signal can end it
  });
  boxWatch.start(10);
  RunUntilTerminated([this] { Button("buSendX")->click(); });

  EXPECT_EQ(boxText, "Unable to send");
  EXPECT_TRUE(Application.Terminated());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The signal came while the program was busy, before the loop could see it:
// the send that then fails ends the program instead of showing its box.
TEST_F(SessionEndTest, ShowsNoBoxOnTheWayOut) {
  FileApi().writeResult = FALSE;
  Button("buOpenConnection")->click();
  AnswerMessageBoxes();
  RunUntilTerminated([this] {
    ::raise(SIGTERM);
    Button("buSendX")->click();
  });

  EXPECT_EQ(FileApi().writes.size(), 1u) << "the send must have been tried";
  EXPECT_TRUE(answeredTexts.empty()) << "a box on the way out: " << answeredTexts.front().toStdString();
  EXPECT_TRUE(Application.Terminated());
}

}  // namespace
}  // namespace qm47::test
