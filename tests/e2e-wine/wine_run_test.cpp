// scripts/wine-run itself: the /dev that Wine sees holds no serial port, and
// the run's exit code is the program's. Run without DISPLAY, so wine-run
// starts and stops an X server of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qm47_wine_session.h"
#include "temporary_folder.h"

namespace qm47::test {
namespace {

desktop::ProcessOptions WithoutDisplay() {
  desktop::ProcessOptions options;
  options.environment = {{"DISPLAY", std::nullopt}, {"QM47_WINEPREFIX", std::nullopt}};
  options.captureErrorOutput = true;
  return options;
}

TEST(WineRun, DevHoldsNoSerialPort) {
  // wine's cmd lists Z:\dev (Z: is /); its listing goes to stderr here.
  auto command = UnderWine(Com1::Missing, "", {"cmd", "/c", "dir /b Z:\\dev"});
  command.insert(command.begin(), {"sh", "-c", "exec \"$@\" 1>&2", "sh"});
  desktop::Process listing(command, WithoutDisplay());
  const auto exitCode = listing.WaitFor(kWineWindowTimeout);
  ASSERT_TRUE(exitCode);
  ASSERT_EQ(*exitCode, 0) << listing.ErrorOutput();

  std::vector<std::string> names;
  std::istringstream lines(listing.ErrorOutput());
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    names.push_back(line);
  }
  // What Wine and the tests need is there...
  for (const char* needed : {"null", "pts", "ptmx", "shm", "urandom"})
    EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
  // ...and no serial port of any kind.
  for (const auto& name : names) {
    for (const char* serial : {"ttyS", "ttyUSB", "ttyACM", "ttyAMA", "serial"})
      EXPECT_NE(name.rfind(serial, 0), 0U) << name << " is visible to Wine";
  }
}

TEST(WineRun, ExitCodeIsTheProgramsOwn) {
  desktop::Process program(UnderWine(Com1::Missing, "", {"cmd", "/c", "exit 7"}), WithoutDisplay());
  const auto exitCode = program.WaitFor(kWineWindowTimeout);
  ASSERT_TRUE(exitCode);
  EXPECT_EQ(*exitCode, 7) << program.ErrorOutput();
}

// Debian's Wine makes a socket folder for the prefix's server under /tmp
// (named in the prefix's file "wineserver") and never removes it: --stop,
// which each tree's last test calls, does, and the next run makes it again.
// The runs are started with a TMPDIR of their own, which Wine must not see:
// it would put the folder there, and Debian's Wine 10 crashes with any.
TEST(WineRun, StopEndsTheServerAndLeavesNoSocketFolderInTmp) {
  const posix::TemporaryFolder callersTemporary("qm47-wine-run-tmpdir");
  const auto serverFolder = [] {
    std::ifstream name(std::string(QM47_E2E_WINEPREFIX) + "/wineserver");
    std::string folder;
    name >> folder;
    return folder.empty() ? folder : "/tmp/" + folder;
  };
  const auto run = [&callersTemporary] {
    auto options = WithoutDisplay();
    options.environment["TMPDIR"] = callersTemporary.Path().string();
    desktop::Process program(UnderWine(Com1::Missing, "", {"cmd", "/c", "exit 0"}), options);
    const auto exitCode = program.WaitFor(kWineWindowTimeout);
    ASSERT_TRUE(exitCode);
    ASSERT_EQ(*exitCode, 0) << program.ErrorOutput();
  };
  const auto stop = [] {
    desktop::Process stopping({QM47_WINE_RUN, "--prefix", QM47_E2E_WINEPREFIX, "--stop"}, WithoutDisplay());
    const auto exitCode = stopping.WaitFor(kWineWindowTimeout);
    ASSERT_TRUE(exitCode);
    ASSERT_EQ(*exitCode, 0) << stopping.ErrorOutput();
  };

  ASSERT_NO_FATAL_FAILURE(run());
  const auto folder = serverFolder();
  ASSERT_FALSE(folder.empty()) << "the prefix names no server folder";
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  ASSERT_NO_FATAL_FAILURE(stop());
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder << " is left after --stop";
  ASSERT_NO_FATAL_FAILURE(run());  // the prefix still works, with its folder made again
  EXPECT_TRUE(std::filesystem::is_directory(serverFolder()));
  EXPECT_TRUE(std::filesystem::is_empty(callersTemporary.Path()));
}

std::string Listing(const std::filesystem::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    paths.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(paths.begin(), paths.end());
  std::string listing;
  for (const auto& path : paths) listing += path + "\n";
  return listing;
}

// Wine writes into its user's home as it makes a prefix (wineboot's menu
// builder, fontconfig's cache): a prefix made afresh leaves the caller's
// home as it was, with no XDG folders named, and what Wine wrote is in the
// home beside the prefix.
TEST(WineRun, MakingAPrefixLeavesTheCallersHomeAsItWas) {
  const posix::TemporaryFolder folder("qm47-wine-home-test");
  const std::filesystem::path home = folder.Path() / "home";
  const std::filesystem::path prefix = folder.Path() / "prefix";
  std::filesystem::create_directories(home / ".config");
  desktop::ProcessOptions options = WithoutDisplay();
  options.environment["HOME"] = home.string();
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
    options.environment[name] = std::nullopt;
  const auto run = [&](const std::vector<std::string>& arguments) {
    std::vector<std::string> command{QM47_WINE_RUN, "--prefix", prefix.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    desktop::Process program(command, options);
    const auto exitCode = program.WaitFor(kWineWindowTimeout);
    ASSERT_TRUE(exitCode);
    ASSERT_EQ(*exitCode, 0) << program.ErrorOutput();
  };
  ASSERT_NO_FATAL_FAILURE(run({"cmd", "/c", "exit 0"}));
  ASSERT_NO_FATAL_FAILURE(run({"--stop"}));
  EXPECT_EQ(Listing(home), ".config\n");
  EXPECT_NE(Listing(prefix.string() + ".home"), "") << "Wine wrote nothing into a home";
}

}  // namespace
}  // namespace qm47::test
