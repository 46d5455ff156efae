#include "fake_winfile.h"

#include "call_log.h"

namespace qm47::test {

FakeFileApi& FileApi() {
  static FakeFileApi api;
  return api;
}

void ResetFakePlatform() {
  FileApi() = FakeFileApi{};
  CallLog().clear();
}

}  // namespace qm47::test

// The file calls themselves keep their Win32 names, outside.
using qm47::test::CallLog;
using qm47::test::FileApi;

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                   HANDLE hTemplateFile) {
  auto& api = FileApi();
  api.creates.push_back({lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                         dwFlagsAndAttributes, hTemplateFile});
  CallLog().push_back({"CreateFileA", lpFileName});
  return api.nextHandle;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  auto& api = FileApi();
  std::string bytes(static_cast<const char*>(lpBuffer), nNumberOfBytesToWrite);
  api.writes.push_back({hFile, bytes, lpNumberOfBytesWritten != nullptr, lpOverlapped});
  CallLog().push_back({"WriteFile", bytes});
  if (lpNumberOfBytesWritten != nullptr) {
    *lpNumberOfBytesWritten = api.bytesTaken.value_or(nNumberOfBytesToWrite);
  }
  return api.writeResult;
}

BOOL CloseHandle(HANDLE hObject) {
  FileApi().closes.push_back(hObject);
  CallLog().push_back({"CloseHandle", ""});
  return TRUE;
}

DWORD GetLastError() { return ERROR_SUCCESS; }
