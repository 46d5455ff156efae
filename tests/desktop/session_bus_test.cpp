// The private session bus answers on its own address, and stopping it also
// stops what it started on demand, which a plain kill of the daemon leaves
// running.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>

#include "process.h"
#include "process_sweep.h"
#include "row_name.h"
#include "session_bus.h"
#include "temporary_folder.h"

namespace qm47::test {
namespace {

constexpr char kLingeringService[] = "org.qm47.Lingering";

class SessionBusTest : public ::testing::Test {
 protected:
  void SetUp() override { desktop::AdoptOrphans(); }

  std::map<std::string, std::optional<std::string>> Environment() const {
    return {{"HOME", folder_.Path()}, {"XDG_DATA_HOME", folder_.Path().string() + "/share"}};
  }

  // A service the bus starts when its name is first asked for, and that never
  // takes the name: it stays as a slow service would, with nobody holding it,
  // in a session of its own as a service that detaches is, so that stopping
  // the daemon's process group does not reach it.
  void InstallLingeringService() const {
    const std::string services = folder_.Path().string() + "/share/dbus-1/services";
    std::filesystem::create_directories(services);
    std::ofstream(services + "/" + kLingeringService + ".service")
        << "[D-BUS Service]\nName=" << kLingeringService << "\nExec=/usr/bin/setsid /bin/sleep 300\n";
  }

  // dbus-send's exit code for a call to `destination` on `address`.
  static int Call(const std::string& address, const std::string& destination, const std::string& method) {
    desktop::ProcessOptions quiet;
    quiet.captureErrorOutput = true;
    desktop::Process send({"dbus-send", "--bus=" + address, "--print-reply", "--reply-timeout=1000",
                           "--dest=" + destination, "/", method},
                          quiet);
    const auto exitCode = send.WaitFor(std::chrono::seconds(10));
    if (!exitCode) throw std::runtime_error("dbus-send did not finish");
    return *exitCode;
  }

  std::vector<desktop::StrayProcess> HoldingTheFolder() const {
    return desktop::ProcessesWithEnvironment({folder_.Path().string()});
  }

  posix::TemporaryFolder folder_{"qm47-desktop-test"};
};

TEST_F(SessionBusTest, AnswersOnItsOwnAddress) {
  desktop::SessionBus bus(folder_.Path(), Environment());
  EXPECT_EQ(bus.Address().rfind("unix:path=" + folder_.Path().string() + "/bus", 0), 0U) << bus.Address();
  EXPECT_EQ(Call(bus.Address(), "org.freedesktop.DBus", "org.freedesktop.DBus.GetId"), 0);
  bus.Stop();
  EXPECT_NE(Call(bus.Address(), "org.freedesktop.DBus", "org.freedesktop.DBus.GetId"), 0) << "it still answers";
}

// dbus-daemon takes a socket path of at most 99 bytes, where sun_path would
// hold 107: a bus whose socket path is longer (a folder deep in a build tree,
// or in a temporary folder) still answers, on an abstract socket, and
// stopping it still finds what it started. The rows are the edges.
struct SocketPathCase {
  const char* name;
  std::size_t length;  // of FOLDER/bus
  bool onAPath;        // or on an abstract socket
};

class SocketPathTest : public SessionBusTest, public ::testing::WithParamInterface<SocketPathCase> {};

TEST_P(SocketPathTest, AnswersAndStopsWhatItStarted) {
  const SocketPathCase& row = GetParam();
  const std::string bus = "/bus";
  std::string folder = folder_.Path().string() + "/";
  if (folder.size() + bus.size() >= row.length) GTEST_SKIP() << "the temporary folder is longer than " << row.length;
  folder += std::string(row.length - folder.size() - bus.size(), 'd');
  std::filesystem::create_directories(folder);
  InstallLingeringService();
  desktop::SessionBus session(folder, Environment());
  EXPECT_EQ(session.Address().rfind("unix:path=" + folder + bus, 0) == 0, row.onAPath) << session.Address();
  EXPECT_EQ(Call(session.Address(), "org.freedesktop.DBus", "org.freedesktop.DBus.GetId"), 0) << session.Address();
  EXPECT_NE(Call(session.Address(), kLingeringService, "org.freedesktop.DBus.Peer.Ping"), 0);
  const auto stopped = session.Stop();
  EXPECT_NE(std::find(stopped.begin(), stopped.end(), "sleep"), stopped.end());
  EXPECT_EQ(desktop::Describe(HoldingTheFolder()), "none");
}

INSTANTIATE_TEST_SUITE_P(Lengths, SocketPathTest,
                         ::testing::Values(SocketPathCase{"AtTheBusLimit", 99, true},
                                           SocketPathCase{"OneOverTheBusLimit", 100, false},
                                           SocketPathCase{"AtTheSocketLimit", 107, false},
                                           SocketPathCase{"PastTheSocketLimit", 120, false}),
                         RowName());

TEST_F(SessionBusTest, StopEndsWhatItStartedOnDemandAndNamesIt) {
  InstallLingeringService();
  desktop::SessionBus bus(folder_.Path(), Environment());
  // The call times out: the service never answers, but it was started.
  EXPECT_NE(Call(bus.Address(), kLingeringService, "org.freedesktop.DBus.Peer.Ping"), 0);
  const auto before = HoldingTheFolder();
  ASSERT_TRUE(
      std::any_of(before.begin(), before.end(), [](const desktop::StrayProcess& p) { return p.name == "sleep"; }))
      << "started on demand: " << desktop::Describe(before);

  const auto stopped = bus.Stop();
  EXPECT_NE(std::find(stopped.begin(), stopped.end(), "sleep"), stopped.end());
  EXPECT_EQ(desktop::Describe(HoldingTheFolder()), "none");
}

// What runs with the address without the bus having started it (a program
// of the caller's) is the caller's to stop, and to miss if it forgets.
TEST_F(SessionBusTest, StopLeavesAProgramThatWasOnlyGivenTheAddress) {
  desktop::SessionBus bus(folder_.Path(), Environment());
  desktop::ProcessOptions withTheBus;
  withTheBus.environment = Environment();
  withTheBus.environment["DBUS_SESSION_BUS_ADDRESS"] = bus.Address();
  desktop::Process program({"sleep", "300"}, withTheBus);

  const auto stopped = bus.Stop();
  EXPECT_EQ(std::find(stopped.begin(), stopped.end(), "sleep"), stopped.end());
  EXPECT_TRUE(program.Running());
}

}  // namespace
}  // namespace qm47::test
