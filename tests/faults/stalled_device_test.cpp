// A device that stops taking data (XOFF): clicks give up within their bound,
// and nothing of a failed click reaches the device later. Signals during a
// wait neither lose the byte nor send it twice.

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "fault_test.h"
#include "line.h"
#include "private_port.h"
#include "recorded_form.h"

namespace qm47::faults {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// The write gives up after 2 s; this only shows that it did not hang.
constexpr auto kClickBound = seconds(4);

void OpenAndStall(RecordedForm& form, PrivatePort& port) {
  ASSERT_EQ(form.Click(form->buOpenConnection), kNoMessage);
  port.device().stall();
  ASSERT_TRUE(WaitUntilLineStalled(port.device(), true)) << "XOFF did not stop the line";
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

    port.device().release();
    ASSERT_TRUE(WaitUntilLineStalled(port.device(), false)) << "XON did not restart the line";
    EXPECT_EQ(BytesReceived(port.device()), "") << "a failed send must not go out later";
    EXPECT_EQ(form.Click(form->buSendY), kNoMessage);
    EXPECT_EQ(BytesReceived(port.device()), "Y");
  });
}

// Signals without SA_RESTART, sent every 10 ms to the thread that made it,
// so that each wait for the line ends early with EINTR; after half a second
// it runs `halfway` once (and keeps signalling).
class SignalStorm {
 public:
  explicit SignalStorm(std::function<void()> halfway) {
    struct sigaction action {};
    action.sa_handler = [](int) { ++delivered; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGUSR1, &action, &previous_);
    delivered = 0;
    const pthread_t target = ::pthread_self();
    sender_ = std::thread([this, target, halfway = std::move(halfway)] {
      const auto start = Clock::now();
      bool halfwayDone = false;
      while (!stop_ && Clock::now() - start < seconds(10)) {
        ::pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(milliseconds(10));
        if (!halfwayDone && Clock::now() - start >= milliseconds(500)) {
          halfway();
          halfwayDone = true;
        }
      }
    });
  }
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;
  ~SignalStorm() {
    stop_ = true;
    sender_.join();
    ::sigaction(SIGUSR1, &previous_, nullptr);
  }

  static int Delivered() { return delivered; }

 private:
  static inline std::atomic<int> delivered{0};  // lock-free, so safe in a handler
  struct sigaction previous_ {};
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

using SignalDuringSendTest = FaultTest;

TEST_F(SignalDuringSendTest, TheByteGoesOutOnceWhenTheLineComesBack) {
  RunWithPrivatePort(LockFolder::Private, [](PrivatePort& port) {
    RecordedForm form;
    ASSERT_NO_FATAL_FAILURE(OpenAndStall(form, port));
    std::vector<std::string> messages;
    int signalsDuringTheClick = 0;
    {
      SignalStorm storm([&port] { port.device().release(); });
      messages = form.Click(form->buSendX);
      signalsDuringTheClick = SignalStorm::Delivered();
    }
    EXPECT_GT(signalsDuringTheClick, 10) << "the wait must have been interrupted, again and again";
    EXPECT_EQ(messages, kNoMessage);
    EXPECT_EQ(BytesReceived(port.device()), "X");
  });
}

}  // namespace
}  // namespace qm47::faults
