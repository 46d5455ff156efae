// The Windows file calls' reports: the line for each failed open and send,
// in the Linux file calls' words, with GetLastError's number and text and
// the usual remedy; and where it goes: standard error when that is a file,
// never a pipe, which would hold the window once full. What the caller sees
// of each call is kernel32's answer. (OutputDebugString is shown end to end,
// tests/e2e-wine/reason_test.cpp.)

#include <gtest/gtest.h>

#include <string>

#include "file_calls.h"
#include "port_report.h"
#include "row_name.h"

namespace qm47::test {
namespace {

using qm47::winfile::win32::OpenFailureLine;
using qm47::winfile::win32::WriteFailureLine;

// The system's own text, asked here rather than of the code under test.
std::string SystemText(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

struct Wording {
  const char* name;
  DWORD error;
  const char* says;    // the reason in words, before the error; "" for none
  const char* remedy;  // after it, "" for none
};

// "(error 5: Access is denied.)" after words of ours, else without brackets.
std::string ErrorPart(const Wording& row) {
  const std::string code = "error " + std::to_string(row.error) + ": " + SystemText(row.error);
  return *row.says == '\0' ? code : "(" + code + ")";
}

const Wording kOpenWordings[] = {
    {"NoSuchPort", ERROR_FILE_NOT_FOUND, "no such port on this computer",
     "give it COM1 in Device Manager (Ports (COM & LPT), the adapter, Properties, Port Settings, Advanced, COM "
     "Port Number)"},
    {"NoSuchPath", ERROR_PATH_NOT_FOUND, "no such port on this computer", "Device Manager"},
    {"HeldByAnotherProgram", ERROR_ACCESS_DENIED, "access denied: another program has the port open",
     "end that program or close its connection, then try again"},
    {"Shared", ERROR_SHARING_VIOLATION, "in use by another program",
     "end that program or close its connection, then try again"},
    {"NotAnswering", ERROR_GEN_FAILURE, "the device does not answer", "is the adapter unplugged?"},
    {"AnyOther", ERROR_INVALID_PARAMETER, "", ""},
};

// The head, the row's words, the error, and the remedy or nothing after it.
void ExpectWording(const std::string& line, const std::string& head, const Wording& row) {
  const std::string error = ErrorPart(row);
  EXPECT_EQ(line.rfind(head + row.says, 0), 0U) << line;
  const std::size_t at = line.find(error);
  ASSERT_NE(at, std::string::npos) << line;
  if (*row.remedy == '\0') {
    EXPECT_EQ(at + error.size(), line.size()) << "no remedy to give: " << line;
  } else {
    EXPECT_NE(line.find(row.remedy, at + error.size()), std::string::npos) << line;
  }
}

class OpenWordingTest : public ::testing::TestWithParam<Wording> {};

TEST_P(OpenWordingTest, NamesThePortItsDeviceTheErrorAndTheRemedy) {
  const Wording& row = GetParam();
  ExpectWording(OpenFailureLine("COM1", "\\Device\\Serial0", row.error),
                "cannot open COM1, which is \\Device\\Serial0: ", row);
}

INSTANTIATE_TEST_SUITE_P(Errors, OpenWordingTest, ::testing::ValuesIn(kOpenWordings), RowName());

TEST(OpenWordingTest, APortWithoutADeviceSaysSo) {
  EXPECT_EQ(OpenFailureLine("COM1", "", ERROR_FILE_NOT_FOUND).rfind("cannot open COM1, which no device is: ", 0), 0U);
}

const Wording kWriteWordings[] = {
    {"TimedOut", ERROR_SEM_TIMEOUT, "the write timed out: the device is holding the line", ""},
    {"Unplugged", ERROR_DEVICE_NOT_CONNECTED, "the device is gone",
     "plug the adapter back in, then close the connection and open it again"},
    {"UnpluggedAsTheDriverSaysIt", ERROR_GEN_FAILURE, "the device is gone", "plug the adapter back in"},
    {"AnyOther", ERROR_INVALID_PARAMETER, "", ""},
};

class WriteWordingTest : public ::testing::TestWithParam<Wording> {};

TEST_P(WriteWordingTest, NamesThePortItsDeviceTheErrorAndTheRemedy) {
  const Wording& row = GetParam();
  ExpectWording(WriteFailureLine("COM1", "\\Device\\Serial0", row.error, 0, 1),
                "cannot send to COM1 (\\Device\\Serial0): ", row);
}

INSTANTIATE_TEST_SUITE_P(Errors, WriteWordingTest, ::testing::ValuesIn(kWriteWordings), RowName());

TEST(WriteWordingTest, AShortWriteSaysHowMuchWentOut) {
  EXPECT_EQ(WriteFailureLine("COM1", "\\Device\\Serial0", 0, 0, 1),
            "cannot send to COM1 (\\Device\\Serial0): only 0 of 1 bytes went out before the port's write time-out: "
            "the device is holding the line (flow control), or is switched off");
}

// The calls themselves, with standard error set to what a test gives.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = GetStdHandle(STD_ERROR_HANDLE); }
  void TearDown() override { SetStdHandle(STD_ERROR_HANDLE, saved_); }

  // Standard error as `2> file` gives it; the file's text so far.
  void ErrorsToFile() {
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "q47", 0, path_);
    file_ = ::CreateFileA(path_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file_, INVALID_HANDLE_VALUE);
    SetStdHandle(STD_ERROR_HANDLE, file_);
  }
  std::string FileText() const {
    std::string text(65536, '\0');
    DWORD read = 0;
    SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
    ReadFile(file_, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    text.resize(read);
    SetFilePointer(file_, 0, nullptr, FILE_END);
    return text;
  }
  ~ReportTest() override {
    if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  }

  HANDLE saved_ = nullptr;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  char path_[MAX_PATH] = {};
};

// This prefix has no COM1 (scripts/wine-run): the open fails as on a
// computer without the port.
TEST_F(ReportTest, AFailedOpenLeavesOneLineInARedirectedStandardError) {
  ErrorsToFile();
  SetLastError(0);
  HANDLE port =
      winfile::win32::CreateFileA("COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD error = GetLastError();
  ASSERT_EQ(port, INVALID_HANDLE_VALUE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "kernel32's error, as the caller sees it";
  EXPECT_EQ(FileText(), "QM47: " + OpenFailureLine("COM1", winfile::win32::DosDeviceOf("COM1"), error) + "\r\n");
  EXPECT_NE(FileText().find("no such port"), std::string::npos);
}

// The report asks the system more (QueryDosDevice fails on a path with
// ERROR_FILE_NOT_FOUND), and the caller still sees the open's own error.
TEST_F(ReportTest, TheCallerSeesTheErrorOfTheCallItMade) {
  ErrorsToFile();
  SetLastError(0);
  EXPECT_EQ(winfile::win32::CreateFileA("C:\\no-such-folder\\COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(ReportTest, AFailedSendToAnOpenedHandleLeavesOneLine) {
  ErrorsToFile();
  // A file opened for reading alone: every write to it fails.
  HANDLE readOnly =
      winfile::win32::CreateFileA(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  SetLastError(0);
  EXPECT_EQ(winfile::win32::WriteFile(readOnly, "X", 1, &written, nullptr), FALSE);
  const DWORD error = GetLastError();
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "kernel32's error, as the caller sees it";
  EXPECT_EQ(FileText(), "QM47: " + WriteFailureLine(path_, "", error, 0, 1) + "\r\n");

  // Closed, the handle is no port of ours any more: another handle that
  // Windows may give the same value says nothing of it.
  EXPECT_NE(winfile::win32::CloseHandle(readOnly), FALSE);
  EXPECT_EQ(winfile::win32::WriteFile(readOnly, "X", 1, &written, nullptr), FALSE);
  EXPECT_EQ(FileText().size(), ("QM47: " + WriteFailureLine(path_, "", error, 0, 1) + "\r\n").size());
}

// A pipe that nobody reads would fill, and the next report would wait.
TEST_F(ReportTest, NothingGoesToAPipeNorToNoStandardErrorAtAll) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_NE(CreatePipe(&readEnd, &writeEnd, nullptr, 0), FALSE);
  SetStdHandle(STD_ERROR_HANDLE, writeEnd);
  winfile::win32::CreateFileA("COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD waiting = 1;
  ASSERT_NE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr), FALSE);
  EXPECT_EQ(waiting, 0U);
  ::CloseHandle(readEnd);
  ::CloseHandle(writeEnd);

  // A program started from the desktop has none.
  SetStdHandle(STD_ERROR_HANDLE, nullptr);
  EXPECT_EQ(
      winfile::win32::CreateFileA("COM1", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
      INVALID_HANDLE_VALUE);
}

}  // namespace
}  // namespace qm47::test
