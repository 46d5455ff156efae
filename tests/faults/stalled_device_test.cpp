// A device that stops taking data (XOFF): clicks give up within their bound,
// and nothing of a failed click reaches the device later. Signals during a
// wait neither lose the byte nor send it twice.

#include <signal.h>

#include <chrono>

#include "fault_test.h"
#include "line.h"
#include "private_case.h"
#include "recorded_form.h"
#include "signal_storm.h"

namespace qm47::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// The write gives up after 2 s; this only shows that it did not hang.
constexpr auto kClickBound = seconds(4);

void OpenAndStall(RecordedForm& form, PrivatePort& port) {
  ASSERT_EQ(form.Click(form->buOpenConnection), kNoMessage);
  port.Device().Stall();  // returns once the line has stopped
}

using StalledDeviceTest = FaultTest;

TEST_F(StalledDeviceTest, EachClickOfABurstFailsWithinItsBoundAndNoneComesOutLate) {
  RunWithPrivatePort(LockFolder::Private, [](PrivatePort& port) {
    RecordedForm form;
    ASSERT_NO_FATAL_FAILURE(OpenAndStall(form, port));
    for (TButton* button : {form->buSendX, form->buSendY, form->buSendX}) {
      const auto start = Clock::now();
      EXPECT_EQ(form.Click(button), kUnableToSend) << button->Name();
      EXPECT_LT(Clock::now() - start, kClickBound) << button->Name() << " must give up, not hang";
    }

    port.Device().Release();  // returns once the line goes again
    EXPECT_EQ(BytesReceived(port.Device()), "") << "a failed send must not go out later";
    EXPECT_EQ(form.Click(form->buSendY), kNoMessage);
    EXPECT_EQ(BytesReceived(port.Device()), "Y");
  });
}

using SignalDuringSendTest = FaultTest;

TEST_F(SignalDuringSendTest, TheByteGoesOutOnceWhenTheLineComesBack) {
  RunWithPrivatePort(LockFolder::Private, [](PrivatePort& port) {
    RecordedForm form;
    ASSERT_NO_FATAL_FAILURE(OpenAndStall(form, port));
    std::vector<std::string> messages;
    int signalsDuringTheClick = 0;
    {
      // Every 10 ms, and the line released after half a second.
      SignalStorm storm(
          {SIGUSR1, milliseconds(10), seconds(10), milliseconds(500), [&port] { port.Device().Release(); }});
      messages = form.Click(form->buSendX);
      signalsDuringTheClick = SignalStorm::Delivered();
    }
    EXPECT_GT(signalsDuringTheClick, 10) << "the wait must have been interrupted, again and again";
    EXPECT_EQ(messages, kNoMessage);
    EXPECT_EQ(BytesReceived(port.Device()), "X");
  });
}

}  // namespace
}  // namespace qm47::test
