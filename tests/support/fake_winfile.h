#pragma once
// A file API that records every call with its arguments and answers as the
// test has scripted it.

#include <optional>
#include <string>
#include <vector>

#include <winfile.h>

namespace qm47::test {

struct CreateFileCall {
  std::string fileName;
  DWORD desiredAccess;
  DWORD shareMode;
  LPSECURITY_ATTRIBUTES securityAttributes;
  DWORD creationDisposition;
  DWORD flagsAndAttributes;
  HANDLE templateFile;
};

struct WriteFileCall {
  HANDLE file;
  std::string bytes;
  bool countPointerGiven;
  LPOVERLAPPED overlapped;
};

struct FakeFileApi {
  // Scripted answers.
  HANDLE nextHandle = reinterpret_cast<HANDLE>(0x1234);  // what CreateFileA returns
  BOOL writeResult = TRUE;
  std::optional<DWORD> bytesTaken;  // what *written reports; all of them when empty

  // Recorded calls.
  std::vector<CreateFileCall> creates;
  std::vector<WriteFileCall> writes;
  std::vector<HANDLE> closes;
};

// The fake every call goes to; each test starts it afresh with Reset.
FakeFileApi& FileApi();
void ResetFakePlatform();

}  // namespace qm47::test
