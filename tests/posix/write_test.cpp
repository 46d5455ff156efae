// Writing: every byte exactly once, a stalled device ends the wait after the
// time limit, signals do not disturb it, and a gone device fails at once.

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <optional>
#include <random>
#include <thread>

#include "child_process.h"
#include "error_output.h"
#include "port_fixture.h"
#include "signal_storm.h"

namespace qm47::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr unsigned char kXon = 0x11;

class WriteTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    ASSERT_TRUE(port.Valid()) << GetLastError();
  }

  PortHandle port = Open();
};

std::string Payload(std::size_t size) {
  std::string bytes(size, '\0');
  std::mt19937 random(12345);
  for (auto& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

std::string EveryByteValue() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

struct BytesCase {
  const char* name;
  std::string bytes;
};

class ExactBytesTest : public WriteTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(ExactBytesTest, ArriveExactlyOnce) {
  const std::string& bytes = GetParam().bytes;
  std::string received;
  std::thread device([&] { received = pty.Receive(bytes.size(), seconds(5)); });

  DWORD written = 0;
  const BOOL result = WriteFile(port.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  device.join();
  received += pty.ReceiveAll();  // nothing more may come
  EXPECT_EQ(result, TRUE) << GetLastError();
  EXPECT_EQ(written, bytes.size());
  EXPECT_TRUE(received == bytes) << received.size() << " bytes arrived of " << bytes.size();
}

// More than the pty buffer holds, so the write takes several rounds.
INSTANTIATE_TEST_SUITE_P(Payloads, ExactBytesTest,
                         ::testing::Values(BytesCase{"X", "X"}, BytesCase{"Y", "Y"},
                                           BytesCase{"EveryByteValue", EveryByteValue()},
                                           BytesCase{"QuarterMebibyte", Payload(std::size_t{256} * 1024)}),
                         RowName());

TEST_F(WriteTest, StalledDeviceFailsTheWriteAfterTheTimeLimitAndTakesTheNextAfterXon) {
  pty.Stall();
  DWORD written = 77;
  const auto start = Clock::now();
  EXPECT_EQ(WriteFile(port.Get(), "X", 1, &written, nullptr), FALSE);
  const auto elapsed = Clock::now() - start;
  EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
  EXPECT_EQ(written, 0u);
  EXPECT_GE(elapsed, milliseconds(1500));
  EXPECT_LT(elapsed, seconds(5));

  pty.Release();
  EXPECT_EQ(WriteFile(port.Get(), "Y", 1, &written, nullptr), TRUE) << GetLastError();
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(pty.ReceiveAll(), "Y") << "the failed byte must not follow later";
}

TEST_F(WriteTest, ReportsWhatWentOutWhenTheTimeRunsOut) {
  const std::string bytes = Payload(std::size_t{1024} * 1024);  // far more than the pty buffers, and no one reads
  DWORD written = 0;
  const auto start = Clock::now();
  EXPECT_EQ(WriteFile(port.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr), FALSE);
  EXPECT_LT(Clock::now() - start, seconds(5));
  EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
  ASSERT_GT(written, 0u);
  ASSERT_LT(written, bytes.size());
  const std::string received = pty.ReceiveAll();
  EXPECT_EQ(received.size(), written);
  EXPECT_TRUE(received == bytes.substr(0, written));
}

struct SignalCase {
  const char* name;
  milliseconds interval;                 // between signals
  milliseconds signalsLast;              // at most
  std::optional<milliseconds> xonAfter;  // never when empty
  BOOL result;
  DWORD written;
  const char* arrives;
  // A wait that began anew after a signal would take longer than this.
  milliseconds endsWithin;
};

class SignalDuringWriteTest : public WriteTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringWriteTest, NeitherRepeatsNorLosesTheByteNorRestartsTheTimeLimit) {
  const SignalCase& row = GetParam();
  pty.Stall();
  SignalStorm storm({SIGALRM, row.interval, row.signalsLast, row.xonAfter, [this] { pty.Send(kXon); }});

  DWORD written = 77;
  const auto start = Clock::now();
  const BOOL result = WriteFile(port.Get(), "X", 1, &written, nullptr);
  const auto elapsed = Clock::now() - start;
  const DWORD error = GetLastError();
  storm.Stop();

  EXPECT_GT(SignalStorm::Delivered(), 0);
  EXPECT_EQ(result, row.result) << error;
  EXPECT_EQ(written, row.written);
  EXPECT_LT(elapsed, row.endsWithin);
  if (row.result == FALSE) {
    EXPECT_EQ(error, ERROR_SEM_TIMEOUT);
    EXPECT_GE(elapsed, milliseconds(1500));
    pty.Send(kXon);
  }
  EXPECT_EQ(pty.ReceiveAll(), row.arrives);
}

// Signals every 100 ms for 6 s: a wait that began anew after each would last
// 8 s. One signal at 1.5 s, then quiet: the write still gives up near its
// 2 s, where a wait begun anew would end at 3.5 s.
INSTANTIATE_TEST_SUITE_P(Stalls, SignalDuringWriteTest,
                         ::testing::Values(SignalCase{"XonDuringTheWait", milliseconds(100), seconds(6),
                                                      milliseconds(600), TRUE, 1, "X", seconds(5)},
                                           SignalCase{"NoXon", milliseconds(100), seconds(6), std::nullopt, FALSE, 0,
                                                      "", seconds(5)},
                                           SignalCase{"OneSignalLateThenQuiet", milliseconds(1500), milliseconds(1500),
                                                      std::nullopt, FALSE, 0, "", milliseconds(3000)}),
                         RowName());

TEST_F(WriteTest, FailsOnceTheDeviceIsGone) {
  pty.CloseMaster();
  DWORD written = 77;
  EXPECT_EQ(WriteFile(port.Get(), "X", 1, &written, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_IO_DEVICE);
  EXPECT_EQ(written, 0u);
}

// A write's time limit is its thread's timer, which holds one queued
// signal ready: with the user's queued signals at RLIMIT_SIGPENDING none can
// be made. The send fails, writes nothing, and says which limit it is (not
// "out of memory"). In a child, whose thread has no timer yet.
using SignalLimitTest = PortTest;

TEST_F(SignalLimitTest, AtZeroTheSendFailsNamingTheLimitAndSendsNothing) {
  const std::string outcome = RunInChild([this] {
    const rlimit none{.rlim_cur = 0, .rlim_max = 0};
    if (::setrlimit(RLIMIT_SIGPENDING, &none) != 0) return std::string("setrlimit failed");
    const PortHandle port = Open();
    if (!port.Valid()) return "open failed: " + std::to_string(GetLastError());
    const ErrorOutputCapture errors;
    DWORD written = 77;
    const BOOL sent = WriteFile(port.Get(), "X", 1, &written, nullptr);
    const DWORD error = GetLastError();
    return std::to_string(sent) + ' ' + std::to_string(error) + ' ' + std::to_string(written) + ' ' + errors.Text();
  });
  EXPECT_EQ(outcome.substr(0, outcome.find(' ', outcome.find(' ', outcome.find(' ') + 1) + 1)),
            "0 " + std::to_string(ERROR_NOT_ENOUGH_QUOTA) + " 0")
      << outcome;
  // The count is the user's, whose other processes may hold some.
  const std::size_t limit = outcome.find("this user's queued signals are at their limit (");
  EXPECT_NE(limit, std::string::npos) << outcome;
  EXPECT_NE(outcome.find(" of 0, RLIMIT_SIGPENDING); raise it", limit), std::string::npos) << outcome;
  EXPECT_EQ(pty.ReceiveAll(), "");
}

struct BadWriteCase {
  const char* name;
  bool buffer;
  bool count;
  bool overlapped;
};

class BadWriteArgumentsTest : public WriteTest, public ::testing::WithParamInterface<BadWriteCase> {};

TEST_P(BadWriteArgumentsTest, AreRefusedAndSendNothing) {
  const BadWriteCase& row = GetParam();
  char overlappedStandIn = 0;
  DWORD written = 77;
  EXPECT_EQ(WriteFile(port.Get(), row.buffer ? "X" : nullptr, 1, row.count ? &written : nullptr,
                      row.overlapped ? reinterpret_cast<LPOVERLAPPED>(&overlappedStandIn) : nullptr),
            FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  if (row.count) {
    EXPECT_EQ(written, 0u);
  }
  EXPECT_EQ(pty.ReceiveAll(), "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadWriteArgumentsTest,
                         ::testing::Values(BadWriteCase{"Overlapped", true, true, true},
                                           BadWriteCase{"NoCount", true, false, false},
                                           BadWriteCase{"NoBuffer", false, true, false}),
                         RowName());

// A handle that is not open is an error, not a crash.
struct HandleCase {
  const char* name;
  HANDLE handle;
};

class UnknownHandleTest : public ::testing::TestWithParam<HandleCase> {};

TEST_P(UnknownHandleTest, IsRefusedByWriteAndClose) {
  const HANDLE handle = GetParam().handle;
  DWORD written = 77;
  EXPECT_EQ(WriteFile(handle, "X", 1, &written, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(CloseHandle(handle), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(Handles, UnknownHandleTest,
                         ::testing::Values(HandleCase{"Null", nullptr}, HandleCase{"Invalid", INVALID_HANDLE_VALUE},
                                           HandleCase{"MadeUp", reinterpret_cast<HANDLE>(0x1234)}),
                         RowName());

TEST_F(WriteTest, AClosedHandleIsNoLongerAccepted) {
  const HANDLE closed = port.Get();
  ASSERT_EQ(port.Close(), TRUE);
  DWORD written = 77;
  EXPECT_EQ(WriteFile(closed, "X", 1, &written, nullptr), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CloseHandle(closed), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(pty.ReceiveAll(), "");
}

}  // namespace
}  // namespace qm47::test
