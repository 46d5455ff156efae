// A DLL of Windows' own, loaded from the system folder alone:
// - the way this system's loader can be kept to that folder
// - the loading, either way
//
// A bare name is looked for beside the program first, so a DLL planted
// there (a download folder holds anything) would run in the program.
// LOAD_LIBRARY_SEARCH_SYSTEM32 keeps the search to the system folder, but
// only loaders that came with AddDllDirectory know it (Windows 8 on, and
// Vista and 7 with KB2533623); the others ignore the flag and search as for
// a bare name. Those get the full path instead, with the DLL's own folder
// first in the search for what it imports in turn.

#include <string>

#include "backend.h"

namespace qm47::vcl::win32 {
namespace {

// XP's headers lack it.
constexpr DWORD kSearchSystem32 = 0x00000800;

std::wstring SystemFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0) return {};
    // Too short, it answers with the length it needs, terminator included.
    if (length < folder.size()) {
      folder.resize(length);
      return folder;
    }
    folder.resize(length);
  }
}

}  // namespace

SystemFolderSearch ThisLoadersSystemFolderSearch() {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const bool knowsTheFlag = kernel32 != nullptr && GetProcAddress(kernel32, "AddDllDirectory") != nullptr;
  return knowsTheFlag ? SystemFolderSearch::Flag : SystemFolderSearch::FullPath;
}

HMODULE LoadSystemLibrary(const wchar_t* name, SystemFolderSearch search) {
  if (search == SystemFolderSearch::Flag) return LoadLibraryExW(name, nullptr, kSearchSystem32);
  const std::wstring folder = SystemFolder();
  if (folder.empty()) return nullptr;
  const std::wstring path = folder + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadSystemLibrary(const wchar_t* name) { return LoadSystemLibrary(name, ThisLoadersSystemFolderSearch()); }

}  // namespace qm47::vcl::win32
