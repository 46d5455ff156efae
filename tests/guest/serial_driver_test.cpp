// The file calls on a real serial driver: Linux's 8250 on an emulated
// 16550A, in a QEMU guest, with this test as the device on the line. Unlike
// a pty, the driver takes a byte into its queue at once even while XOFF or a
// low CTS holds the line, and its last close waits 30 s for a queue to
// drain: a write counts only once its byte has left, nothing of a failed one
// goes out later, and ending the program never waits on the line.
//
// One guest serves every case; the agent inside it makes the calls and
// times them by the guest's clock. Bounds are wide: TCG on a busy machine
// is slow.

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <winfile.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "qemu_guest.h"
#include "row_name.h"

namespace qm47::test {
namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

constexpr unsigned char kXoff = 0x13;
constexpr unsigned char kXon = 0x11;
constexpr int kAllLines = TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;

// A write gives up after 2 s.
constexpr milliseconds kStalledWriteAtLeast = 1500ms;
constexpr milliseconds kStalledWriteAtMost = 4000ms;
constexpr milliseconds kEndingAtMost = 1000ms;
// Long enough for a byte still queued in the guest to reach the device.
constexpr milliseconds kQuiet = 500ms;

QemuGuest* theGuest = nullptr;

// Boots the guest before the first case, and again before a case whenever
// one before it lost touch with the agent, so that one stuck call does not
// fail every case after it.
class GuestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { Boot(); }
  void TearDown() override {
    theGuest = nullptr;
    guest_.reset();
  }

  // The boot takes tens of seconds under TCG: it says when it starts and
  // how long it took, as it goes (ctest -V shows it).
  static void Boot() {
    theGuest = nullptr;
    guest_.reset();
    const std::string image = QM47_GUEST_IMAGE_DIR;
    std::printf("guest: booting\n");
    std::fflush(stdout);
    const auto started = std::chrono::steady_clock::now();
    guest_ = std::make_unique<QemuGuest>(QemuGuest::Image{.kernel = image + "/vmlinuz",
                                                          .initramfs = image + "/initramfs.cpio",
                                                          .modemLinesLibrary = QM47_MODEM_LINES_LIBRARY});
    theGuest = guest_.get();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("guest: %s after %.1f s\n", theGuest->Ready() ? "up" : "did not come up", took.count());
    std::fflush(stdout);
  }

 private:
  static inline std::unique_ptr<QemuGuest> guest_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new GuestEnvironment);

std::string LastLines(const std::string& text, std::size_t count) {
  std::size_t start = text.size();
  for (std::size_t lines = 0; start > 0 && lines <= count; --start) {
    if (text[start - 1] == '\n') ++lines;
  }
  return text.substr(start);
}

// The agent's reply to a file call: "result error [written] microseconds".
struct CallResult {
  bool succeeded = false;
  DWORD error = 0;
  DWORD written = 0;
  milliseconds took{};
  std::string text;
};

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

CallResult Parse(const std::vector<std::string>& reply) {
  CallResult result;
  result.text = Joined(reply);
  if (reply.size() < 3) return result;
  result.succeeded = reply[0] == "1";
  result.error = static_cast<DWORD>(std::stoul(reply[1]));
  if (reply.size() == 4) result.written = static_cast<DWORD>(std::stoul(reply[2]));
  result.took = std::chrono::duration_cast<milliseconds>(std::chrono::microseconds(std::stoll(reply.back())));
  return result;
}

enum class Stall { Xoff, CtsLow };

const char* StallName(Stall stall) { return stall == Stall::Xoff ? "XOFF" : "CTS low"; }

class SerialDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int started = 0;
    const auto* const unitTest = ::testing::UnitTest::GetInstance();
    std::printf("guest: check %d of %d: %s.%s\n", ++started, unitTest->test_to_run_count(),
                unitTest->current_test_info()->test_suite_name(), unitTest->current_test_info()->name());
    std::fflush(stdout);
    if (theGuest != nullptr && theGuest->LostTouch()) GuestEnvironment::Boot();
    ASSERT_NE(theGuest, nullptr);
    ASSERT_TRUE(theGuest->Ready()) << "the guest did not boot:\n" << theGuest->Transcript();
  }

  // Whatever a case did, nothing of it may reach the device once the line
  // runs again and the port is given back.
  void TearDown() override {
    if (theGuest == nullptr || !theGuest->Ready()) return;
    Guest().SendOnLine(kXon);
    Guest().SetModemLines(kAllLines);
    EXPECT_EQ(Joined(Guest().Call("reset")), "ok");
    EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), "") << "bytes went out after the case had ended";
    if (Guest().LostTouch()) {
      ADD_FAILURE() << "the agent stopped answering; the console's last lines:\n"
                    << LastLines(Guest().Transcript(), 40);
    }
  }

  static QemuGuest& Guest() { return *theGuest; }

  static std::string Call(const std::string& command) { return Joined(Guest().Call(command)); }
  static CallResult FileCall(const std::string& command) { return Parse(Guest().Call(command)); }

  static void Open() {
    const CallResult opened = FileCall("open");
    ASSERT_TRUE(opened.succeeded) << opened.text;
  }

  static long ReceivedByTheUart() {
    const auto state = Guest().Call("line");
    return state.size() == 3 ? std::stol(state[1]) : -1;
  }

  // Hardware flow control is the line's setting, made before the port is
  // opened, as the device's owner would.
  static void PrepareFor(Stall stall) {
    if (stall == Stall::CtsLow) {
      ASSERT_EQ(Call("crtscts 1"), "ok");
    }
  }

  static void StallTheLine(Stall stall) {
    if (stall == Stall::Xoff) {
      const long received = ReceivedByTheUart();
      Guest().SendOnLine(kXoff);
      ASSERT_EQ(Call("await-rx " + std::to_string(received + 1)), "ok") << "XOFF did not reach the guest";
    } else {
      Guest().SetModemLines(TIOCM_DSR | TIOCM_CAR);
      ASSERT_EQ(Call("await-cts 0"), "ok") << "CTS did not drop";
    }
  }

  // Without asking the guest, whose agent may be busy with a call.
  static void ResumeTheLine(Stall stall) {
    if (stall == Stall::Xoff) {
      Guest().SendOnLine(kXon);
    } else {
      Guest().SetModemLines(kAllLines);
    }
  }

  static void ResumeTheLineAndWait(Stall stall) {
    if (stall == Stall::Xoff) {
      const long received = ReceivedByTheUart();
      Guest().SendOnLine(kXon);
      ASSERT_EQ(Call("await-rx " + std::to_string(received + 1)), "ok") << "XON did not reach the guest";
    } else {
      Guest().SetModemLines(kAllLines);
      ASSERT_EQ(Call("await-cts 1"), "ok") << "CTS did not rise";
    }
  }
};

using FreeLineTest = SerialDriverTest;

TEST_F(FreeLineTest, XThenYArriveExactlyAndTheLineSettingsAreUntouched) {
  const std::string before = Call("termios");
  ASSERT_NE(before, "error");
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const char* byte : {"X", "Y"}) {
    const CallResult write = FileCall(std::string("write ") + byte);
    EXPECT_TRUE(write.succeeded) << write.text;
    EXPECT_EQ(write.written, 1u) << write.text;
    EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), byte);
  }
  EXPECT_EQ(Call("termios"), before) << "while open";
  const CallResult closed = FileCall("close");
  EXPECT_TRUE(closed.succeeded) << closed.text;
  EXPECT_EQ(Call("termios"), before) << "after the close";
}

// A figure, not a bound: what a click costs on a line that runs.
TEST_F(FreeLineTest, PrintsHowLongAWriteTakes) {
  ASSERT_NO_FATAL_FAILURE(Open());
  std::vector<milliseconds::rep> microseconds;
  std::string sent;
  for (int click = 0; click < 20; ++click) {
    const std::string byte = click % 2 == 0 ? "X" : "Y";
    const auto reply = Guest().Call("write " + byte);
    ASSERT_EQ(reply.size(), 4u) << Joined(reply);
    EXPECT_EQ(reply[0], "1") << Joined(reply);
    microseconds.push_back(std::stoll(reply[3]));
    sent += byte;
  }
  EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), sent);
  std::sort(microseconds.begin(), microseconds.end());
  std::printf(
      "[ figure   ] WriteFile of one byte on a free-running 8250 line (guest clock, TCG): "
      "median %lld us, min %lld us, max %lld us over %zu writes\n",
      static_cast<long long>(microseconds[microseconds.size() / 2]), static_cast<long long>(microseconds.front()),
      static_cast<long long>(microseconds.back()), microseconds.size());
}

TEST_F(FreeLineTest, ASecondOpenerIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NE(Call("spawn"), "already");
  const CallResult second = FileCall("child open");
  EXPECT_FALSE(second.succeeded) << second.text;
  EXPECT_EQ(second.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << second.text;
}

// The 8250 throws away what a failed write left queued. A USB adapter's
// driver cannot: its byte stays queued and goes out if the line resumes
// before the port is closed (the one thing beyond reach, which the manual
// and the line on standard error say), but nothing is added behind it.
struct StalledCase {
  const char* name;
  Stall stall;
  int clicksDuringTheStall;
  bool driverDiscards;
  const char* lateOnceTheLineRuns;
};

void PrintTo(const StalledCase& row, std::ostream* out) { *out << row.name; }

class StalledLineTest : public SerialDriverTest, public ::testing::WithParamInterface<StalledCase> {};

TEST_P(StalledLineTest, EachClickFailsInTimeAndOnlyTheNextOneGoesOutOnceTheLineRuns) {
  const StalledCase& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(PrepareFor(row.stall));
  if (!row.driverDiscards) {
    ASSERT_EQ(Call("driver-discards 0"), "ok");
  }
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(StallTheLine(row.stall));
  for (int click = 0; click < row.clicksDuringTheStall; ++click) {
    const CallResult write = FileCall(click % 2 == 0 ? "write X" : "write Y");
    EXPECT_FALSE(write.succeeded) << "click " << click << " while " << StallName(row.stall) << ": " << write.text;
    EXPECT_EQ(write.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT)) << write.text;
    EXPECT_EQ(write.written, 0u) << write.text;
    EXPECT_GE(write.took, kStalledWriteAtLeast) << write.text;
    EXPECT_LE(write.took, kStalledWriteAtMost) << write.text;
    // The user is told when the byte may still go out.
    EXPECT_EQ(Call("write-report"), row.driverDiscards ? "discarded" : "held") << "click " << click;
  }

  ASSERT_NO_FATAL_FAILURE(ResumeTheLineAndWait(row.stall));
  EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), row.lateOnceTheLineRuns) << "what went out once the line ran again";
  const CallResult next = FileCall("write Y");
  EXPECT_TRUE(next.succeeded) << next.text;
  EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), "Y");
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledLineTest,
                         ::testing::Values(StalledCase{"XoffOneClick", Stall::Xoff, 1, true, ""},
                                           StalledCase{"XoffTwoClicks", Stall::Xoff, 2, true, ""},
                                           StalledCase{"CtsLowOneClick", Stall::CtsLow, 1, true, ""},
                                           StalledCase{"CtsLowTwoClicks", Stall::CtsLow, 2, true, ""},
                                           StalledCase{"XoffTwoClicksDriverCannotDiscard", Stall::Xoff, 2, false, "X"},
                                           StalledCase{"CtsLowTwoClicksDriverCannotDiscard", Stall::CtsLow, 2, false,
                                                       "X"}),
                         RowName());

// Neither other signals nor another thread of the program change how long
// a write waits: the wait resumes after a foreign signal, and the time
// limit's signal reaches the thread that waits.
struct WaitingCase {
  const char* name;
  const char* write;
  bool xonAfterOneSecond;
};

void PrintTo(const WaitingCase& row, std::ostream* out) { *out << row.name; }

class BusyProcessTest : public SerialDriverTest, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(BusyProcessTest, AStalledWriteEndsAtItsTimeLimitOrWhenTheLineResumes) {
  const WaitingCase& row = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(StallTheLine(Stall::Xoff));
  Guest().Send(row.write);
  if (row.xonAfterOneSecond) {
    std::this_thread::sleep_for(1s);
    ResumeTheLine(Stall::Xoff);
  }
  std::vector<std::string> reply = Guest().AwaitReply();
  const bool underSignals = std::string(row.write).rfind("signals-during", 0) == 0;
  if (underSignals) {
    ASSERT_FALSE(reply.empty());
    EXPECT_GT(std::stoi(reply.front()), 10) << "the write must have been interrupted, again and again";
    reply.erase(reply.begin());
  }
  const CallResult write = Parse(reply);
  EXPECT_EQ(write.succeeded, row.xonAfterOneSecond) << write.text;
  EXPECT_LE(write.took, kStalledWriteAtMost) << write.text;
  if (row.xonAfterOneSecond) {
    EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), "X");
  } else {
    EXPECT_EQ(write.error, static_cast<DWORD>(ERROR_SEM_TIMEOUT)) << write.text;
    EXPECT_GE(write.took, kStalledWriteAtLeast) << write.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Waits, BusyProcessTest,
                         ::testing::Values(WaitingCase{"SignalsAndNoXon", "signals-during write X", false},
                                           WaitingCase{"SignalsAndXonAfterOneSecond", "signals-during write X", true},
                                           WaitingCase{"SecondThreadAndNoXon", "on-thread write X", false}),
                         RowName());

struct ResumingCase {
  const char* name;
  Stall stall;
};

void PrintTo(const ResumingCase& row, std::ostream* out) { *out << row.name; }

class ResumingLineTest : public SerialDriverTest, public ::testing::WithParamInterface<ResumingCase> {};

// It returns once the byte has left, which is after the line resumed.
TEST_P(ResumingLineTest, AWriteDuringWhichTheLineResumesSucceeds) {
  const Stall stall = GetParam().stall;
  ASSERT_NO_FATAL_FAILURE(PrepareFor(stall));
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(StallTheLine(stall));
  Guest().Send("write X");
  std::this_thread::sleep_for(1s);
  ResumeTheLine(stall);
  const CallResult write = Parse(Guest().AwaitReply());
  EXPECT_TRUE(write.succeeded) << write.text;
  EXPECT_EQ(write.written, 1u) << write.text;
  EXPECT_GE(write.took, 500ms) << "it returned before the line resumed: " << write.text;
  EXPECT_LE(write.took, kStalledWriteAtMost) << write.text;
  EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), "X");
}

INSTANTIATE_TEST_SUITE_P(Stalls, ResumingLineTest,
                         ::testing::Values(ResumingCase{"Xoff", Stall::Xoff}, ResumingCase{"CtsLow", Stall::CtsLow}),
                         RowName());

// How the port is given back while the line is stalled, and what is left in
// the driver's queue then: a failed write's byte, or one queued by a second
// descriptor; with a driver that throws it away first (8250) or one that
// cannot (a USB adapter's), where only the end of the close's wait helps.
struct EndingCase {
  const char* name;
  // The holder returns from main and its exit handler closes, else this
  // command closes.
  const char* close;
  bool queuedBehind;
  bool driverDiscards;
};

void PrintTo(const EndingCase& row, std::ostream* out) { *out << row.name; }

class StalledEndingTest : public SerialDriverTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(StalledEndingTest, ReturnsAtOnceLeavesThePortFreeAndSendsNothingLate) {
  const EndingCase& row = GetParam();
  const bool byExit = row.close == nullptr;
  const std::string holder = byExit ? "child " : "";
  if (!row.driverDiscards) {
    ASSERT_EQ(Call("driver-discards 0"), "ok");
  }
  if (byExit) {
    ASSERT_NE(Call("spawn"), "already");
  }
  const CallResult opened = FileCall(holder + "open");
  ASSERT_TRUE(opened.succeeded) << opened.text;
  ASSERT_NO_FATAL_FAILURE(StallTheLine(Stall::Xoff));
  if (row.queuedBehind) {
    ASSERT_EQ(Call("queue-behind Q"), "1") << "the driver should hold the byte while XOFF stops the line";
  } else {
    const CallResult write = FileCall(holder + "write X");
    EXPECT_FALSE(write.succeeded) << write.text;
  }

  milliseconds took{};
  if (byExit) {
    const auto ended = Guest().Call("child-exit");
    ASSERT_EQ(ended.size(), 2u) << Joined(ended);
    EXPECT_EQ(ended[0], "0") << "exit status";
    took = std::chrono::duration_cast<milliseconds>(std::chrono::microseconds(std::stoll(ended[1])));
  } else {
    const CallResult closed = FileCall(row.close);
    EXPECT_TRUE(closed.succeeded) << closed.text;
    took = closed.took;
  }
  EXPECT_LE(took, kEndingAtMost);
  // A figure: where the driver throws the queue away the close does not
  // wait at all; where it cannot, the close's time limit ends the wait.
  std::printf("[ figure   ] %s: the port given back in %lld ms\n", row.name, static_cast<long long>(took.count()));

  const CallResult reopened = FileCall("open");
  EXPECT_TRUE(reopened.succeeded) << "the port is not free: " << reopened.text;
  ResumeTheLine(Stall::Xoff);
  EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), "") << "a byte went out after the port was given back";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, StalledEndingTest,
    ::testing::Values(EndingCase{"CloseAfterAFailedWrite", "close", false, true},
                      EndingCase{"CloseWithAByteQueued", "close", true, true},
                      EndingCase{"ExitAfterAFailedWrite", nullptr, false, true},
                      EndingCase{"ExitWithAByteQueued", nullptr, true, true},
                      EndingCase{"CloseAfterAFailedWriteDriverCannotDiscard", "close", false, false},
                      EndingCase{"CloseOnASecondThreadDriverCannotDiscard", "on-thread close", false, false},
                      EndingCase{"ExitAfterAFailedWriteDriverCannotDiscard", nullptr, false, false}),
    RowName());

// A hung-up line fails every call on it with EIO, as an unplugged adapter's
// does: the write fails at once, or as soon as it happens while the write
// waits, the handle still closes, and the port opens again.
struct GoneCase {
  const char* name;
  bool duringAStalledWrite;
};

void PrintTo(const GoneCase& row, std::ostream* out) { *out << row.name; }

class LineGoneTest : public SerialDriverTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(LineGoneTest, TheWriteFailsTheHandleClosesAndThePortOpensAgain) {
  const GoneCase& row = GetParam();
  ASSERT_NE(Call("spawn"), "already");
  const CallResult opened = FileCall("child open");
  ASSERT_TRUE(opened.succeeded) << opened.text;
  CallResult write;
  if (row.duringAStalledWrite) {
    ASSERT_NO_FATAL_FAILURE(StallTheLine(Stall::Xoff));
    ASSERT_EQ(Call("child-send write X"), "sent");
    std::this_thread::sleep_for(500ms);  // into the write
    ASSERT_EQ(Call("hangup"), "ok");
    write = FileCall("child-reply");
  } else {
    ASSERT_EQ(Call("hangup"), "ok");
    write = FileCall("child write X");
  }
  EXPECT_FALSE(write.succeeded) << write.text;
  EXPECT_EQ(write.error, static_cast<DWORD>(ERROR_IO_DEVICE)) << write.text;
  EXPECT_LE(write.took, kStalledWriteAtMost) << write.text;

  const CallResult closed = FileCall("child close");
  EXPECT_TRUE(closed.succeeded) << closed.text;
  EXPECT_LE(closed.took, kEndingAtMost) << closed.text;
  ASSERT_NO_FATAL_FAILURE(Open());
  const CallResult next = FileCall("write Y");
  EXPECT_TRUE(next.succeeded) << next.text;
  EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), "Y");
}

INSTANTIATE_TEST_SUITE_P(Hangups, LineGoneTest,
                         ::testing::Values(GoneCase{"BeforeTheWrite", false}, GoneCase{"DuringAStalledWrite", true}),
                         RowName());

using LateWaitTest = SerialDriverTest;

// A drain that begins when its deadline has already passed, as after a
// device that lets go right at the time limit, or a close delayed past its
// own on a busy machine: the alarm's first signal came before the wait, and
// only its firing again ends it.
TEST_F(LateWaitTest, ADrainStartingAfterItsDeadlineReturnsAtOnceOnAStalledLine) {
  ASSERT_NO_FATAL_FAILURE(Open());  // the line receives XOFF only while it is open
  ASSERT_NO_FATAL_FAILURE(StallTheLine(Stall::Xoff));
  const auto reply = Guest().Call("drain-late", std::chrono::seconds(10));
  ASSERT_EQ(reply.size(), 3u) << "no answer within 10 s: the wait was never ended";
  EXPECT_EQ(reply[0], "0") << "the line was stalled, so nothing can have drained";
  EXPECT_EQ(reply[1], std::to_string(ETIMEDOUT));
  EXPECT_LE(std::chrono::microseconds(std::stoll(reply[2])), kEndingAtMost);
}

using KilledHolderTest = SerialDriverTest;

TEST_F(KilledHolderTest, TheNextOpenWorksAndSendsOnlyItsOwnByte) {
  ASSERT_NE(Call("spawn"), "already");
  const CallResult opened = FileCall("child open");
  ASSERT_TRUE(opened.succeeded) << opened.text;
  ASSERT_NO_FATAL_FAILURE(StallTheLine(Stall::Xoff));
  ASSERT_EQ(Call("child-send write X"), "sent");
  std::this_thread::sleep_for(500ms);  // into the write
  const auto killed = Guest().Call("child-kill");
  ASSERT_EQ(killed.size(), 2u) << Joined(killed);
  const int status = std::stoi(killed[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

  // The dead holder's terminal went with it; the device still has to say
  // the line may run, to whoever opens it next.
  ASSERT_NO_FATAL_FAILURE(Open());
  ASSERT_NO_FATAL_FAILURE(ResumeTheLineAndWait(Stall::Xoff));
  const CallResult write = FileCall("write Y");
  EXPECT_TRUE(write.succeeded) << write.text;
  EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), "Y");
}

using HeldWriterTest = SerialDriverTest;

// The writer is held (SIGSTOP) while the line resumes 1.5 s into the write,
// and let go only past its 2 s limit: the byte left within the limit, so
// the write succeeded, though its wait could only end late.
TEST_F(HeldWriterTest, AByteThatLeftInTimeIsSentEvenIfTheWaitEndsLate) {
  ASSERT_NO_FATAL_FAILURE(PrepareFor(Stall::CtsLow));
  ASSERT_NE(Call("spawn"), "already");
  const CallResult opened = FileCall("child open");
  ASSERT_TRUE(opened.succeeded) << opened.text;
  ASSERT_NO_FATAL_FAILURE(StallTheLine(Stall::CtsLow));
  ASSERT_EQ(Call("child-send write X"), "sent");
  std::this_thread::sleep_for(500ms);  // into the write
  ASSERT_EQ(Call("child-stop"), "ok");
  std::this_thread::sleep_for(1s);
  ResumeTheLine(Stall::CtsLow);
  EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), "X") << "the driver sends once CTS rises, the writer held or not";
  std::this_thread::sleep_for(1s);  // past the limit
  ASSERT_EQ(Call("child-cont"), "ok");
  const CallResult write = Parse(Guest().Call("child-reply"));
  EXPECT_TRUE(write.succeeded) << write.text;
  EXPECT_EQ(write.written, 1u) << write.text;
}

using AbsentUartTest = SerialDriverTest;

// The 8250 driver makes nodes for ports with no UART (ttyS2 here: QEMU has
// two) and opens them; every write would then fail as if the adapter were
// unplugged. The open says it instead: no device behind the port.
TEST_F(AbsentUartTest, TheOpenFailsAsNoDeviceBehindThePort) {
  ASSERT_EQ(Call("map-com1 /dev/ttyS2"), "ok");
  const CallResult opened = FileCall("open");
  EXPECT_FALSE(opened.succeeded) << opened.text;
  EXPECT_EQ(opened.error, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED)) << opened.text;
  ASSERT_EQ(Call("map-com1"), "ok");
  ASSERT_NO_FATAL_FAILURE(Open());  // ttyS0, whose UART is there
}

// A second node of ttyS0, as a container's own /dev has or mknod makes, is
// a second inode: a peer's flock on one node is not on the other, and a
// lock file takes the name of the node its program opened. It is still one
// device, with one holder, whichever node either side opens.
enum class Peer { None, Flock, LockFile };

struct SecondNodeCase {
  const char* name;
  Peer peer;
  const char* peerOn;  // Flock: the node it holds; LockFile: the file's name in /run/lock
  const char* com1;    // the node COM1 is mapped to
  bool asNobody;       // the peer and the opener
};

void PrintTo(const SecondNodeCase& row, std::ostream* out) { *out << row.name; }

class SecondNodeTest : public SerialDriverTest, public ::testing::WithParamInterface<SecondNodeCase> {};

TEST_P(SecondNodeTest, OneHolderWhateverNodeTheDeviceIsOpenedBy) {
  const SecondNodeCase& row = GetParam();
  ASSERT_EQ(Call("second-node /tmp/ttyS0b"), "ok");
  ASSERT_EQ(Call(std::string("map-com1 ") + row.com1), "ok");
  std::string caller;
  if (row.asNobody) {
    ASSERT_NE(Call("spawn-nobody"), "already");
    caller = "child ";
  }
  std::string peer;
  if (row.peer == Peer::Flock) {
    peer = Call(std::string("hold-flock ") + row.peerOn + (row.asNobody ? " nobody" : ""));
  } else if (row.peer == Peer::LockFile) {
    peer = Call(std::string("lock-file ") + row.peerOn);
  }
  ASSERT_NE(peer, "failed");
  const CallResult opened = FileCall(caller + "open");
  const std::string report = Call(caller + "open-report");
  if (row.peer == Peer::None) {
    ASSERT_TRUE(opened.succeeded) << opened.text << ": " << report;
    EXPECT_EQ(Call("lock-files"), "LCK..ttyS0") << "where peers that open /dev/ttyS0 look";
    const CallResult write = FileCall(caller + "write X");
    EXPECT_TRUE(write.succeeded) << write.text;
    EXPECT_EQ(Guest().ReceiveOnLine(kQuiet), "X");
    return;
  }
  EXPECT_FALSE(opened.succeeded) << opened.text;
  EXPECT_EQ(opened.error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << opened.text;
  EXPECT_NE(report.find("PID " + peer), std::string::npos) << "the holder unnamed: " << report;
}

INSTANTIATE_TEST_SUITE_P(
    Peers, SecondNodeTest,
    ::testing::Values(
        SecondNodeCase{"PicocomOnTtyS0AsRoot", Peer::Flock, "/dev/ttyS0", "/tmp/ttyS0b", false},
        SecondNodeCase{"PicocomOnTtyS0AsNobody", Peer::Flock, "/dev/ttyS0", "/tmp/ttyS0b", true},
        SecondNodeCase{"PicocomOnTheSecondNodeAsRoot", Peer::Flock, "/tmp/ttyS0b", "/dev/ttyS0", false},
        SecondNodeCase{"PicocomOnTheSecondNodeAsNobody", Peer::Flock, "/tmp/ttyS0b", "/dev/ttyS0", true},
        SecondNodeCase{"MinicomOnTtyS0AsRoot", Peer::LockFile, "LCK..ttyS0", "/tmp/ttyS0b", false},
        SecondNodeCase{"MinicomOnTtyS0AsNobody", Peer::LockFile, "LCK..ttyS0", "/tmp/ttyS0b", true},
        SecondNodeCase{"MinicomOnTheSecondNodeAsRoot", Peer::LockFile, "LCK..tmp_ttyS0b", "/tmp/ttyS0b", false},
        SecondNodeCase{"MinicomOnTheSecondNodeAsNobody", Peer::LockFile, "LCK..tmp_ttyS0b", "/tmp/ttyS0b", true},
        SecondNodeCase{"NoPeerAsRoot", Peer::None, nullptr, "/tmp/ttyS0b", false},
        SecondNodeCase{"NoPeerAsNobody", Peer::None, nullptr, "/tmp/ttyS0b", true}),
    RowName());

}  // namespace
}  // namespace qm47::test
