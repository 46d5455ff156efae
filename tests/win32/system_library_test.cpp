// DLLs of Windows' own come from the system folder alone, by either of the
// loader's ways: a shcore.dll planted beside this program (built beside it,
// planted/shcore.cpp) is never loaded, and its DllMain never runs. Wine's
// loader knows LOAD_LIBRARY_SEARCH_SYSTEM32, so the older loaders' way, the
// full path, is shown by asking for it. The resolution's lookup is shown
// through a finder that hides what Wine has, as older systems lack it.

// The backend's header first: it puts the class library before <windows.h>.
#include "backend.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "row_name.h"

namespace qm47::test {
namespace {

using qm47::vcl::win32::FindInSystemLibrary;
using qm47::vcl::win32::LoadSystemLibrary;
using qm47::vcl::win32::LookUpResolutionSources;
using qm47::vcl::win32::ResolutionSources;
using qm47::vcl::win32::SystemFolderSearch;
using qm47::vcl::win32::SystemFunction;

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
  return text;
}

std::wstring ModuleFile(HMODULE module) {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// The file of the module that holds this address, in lower case.
std::wstring ModuleFileHolding(SystemFunction function) {
  HMODULE module = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(function), &module) == FALSE) {
    return L"(no module)";
  }
  return Lower(ModuleFile(module));
}

std::wstring SystemShcore() {
  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(GetSystemDirectoryW(folder.data(), MAX_PATH));
  return Lower(folder + L"\\shcore.dll");
}

std::string Narrow(const std::wstring& text) { return {text.begin(), text.end()}; }

bool PlantedDllMainRan() { return GetEnvironmentVariableA("QM47_PLANTED_SHCORE_RAN", nullptr, 0) != 0; }

class PlantedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring beside = ModuleFile(nullptr);
    beside.resize(beside.rfind(L'\\') + 1);
    beside += L"shcore.dll";
    ASSERT_NE(GetFileAttributesW(beside.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no planted " << Narrow(beside) << ": the test would show nothing";
    ASSERT_FALSE(PlantedDllMainRan()) << "the planted shcore.dll was loaded before this case";
  }
  void TearDown() override { EXPECT_FALSE(PlantedDllMainRan()) << "the planted shcore.dll's DllMain ran"; }
};

struct Loader {
  const char* name;
  SystemFolderSearch search;
};

const Loader kLoaders[] = {
    {"WithAddDllDirectory", SystemFolderSearch::Flag},
    {"WithoutAddDllDirectory", SystemFolderSearch::FullPath},
};

class LoaderTest : public PlantedLibraryTest, public ::testing::WithParamInterface<Loader> {};

// Each load starts with no shcore.dll in the process, since a module already
// loaded answers any later load of its name without a search.
TEST_P(LoaderTest, LoadsTheSystemFoldersCopyNotTheOneBesideTheProgram) {
  ASSERT_EQ(GetModuleHandleW(L"shcore.dll"), nullptr) << "a shcore.dll is loaded already";
  HMODULE module = LoadSystemLibrary(L"shcore.dll", GetParam().search);
  ASSERT_NE(module, nullptr) << "error " << GetLastError();
  EXPECT_EQ(Narrow(Lower(ModuleFile(module))), Narrow(SystemShcore()));
  FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Loaders, LoaderTest, ::testing::ValuesIn(kLoaders), RowName());

// LOAD_LIBRARY_SEARCH_SYSTEM32 only where the loader is known to honour it:
// elsewhere the flag is ignored, and the bare name is searched for beside
// the program first.
TEST(LoaderWayTest, TheFlagOnlyWhereAddDllDirectoryExists) {
  const bool hasAddDllDirectory = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory") != nullptr;
  EXPECT_EQ(qm47::vcl::win32::ThisLoadersSystemFolderSearch(),
            hasAddDllDirectory ? SystemFolderSearch::Flag : SystemFolderSearch::FullPath);
}

// The functions a row's system lacks, and what the lookup then finds.
std::set<std::string> hidden;
SystemFunction FindUnlessHidden(const wchar_t* library, const char* function) {
  if (hidden.count(function) != 0) return nullptr;
  return FindInSystemLibrary(library, function);
}

struct System {
  const char* name;
  std::set<std::string> lacks;
  bool windowsOwn;  // GetDpiForWindow found
  bool monitors;    // GetDpiForMonitor found, in the system's shcore.dll
};

const System kSystems[] = {
    {"Windows10From1607", {}, true, false},
    {"Windows81To10Version1511", {"GetDpiForWindow"}, false, true},
    {"WindowsXPTo8", {"GetDpiForWindow", "GetDpiForMonitor"}, false, false},
};

class ResolutionLookupTest : public PlantedLibraryTest, public ::testing::WithParamInterface<System> {};

TEST_P(ResolutionLookupTest, FindsTheNewestSourceTheSystemHas) {
  const System& row = GetParam();
  hidden = row.lacks;
  const ResolutionSources sources = LookUpResolutionSources(FindUnlessHidden);
  hidden.clear();
  if (row.windowsOwn) {
    const SystemFunction real = FindInSystemLibrary(L"user32.dll", "GetDpiForWindow");
    if (real == nullptr) GTEST_SKIP() << "this system has no GetDpiForWindow";
    EXPECT_EQ(reinterpret_cast<SystemFunction>(sources.forWindow), real);
  } else {
    EXPECT_EQ(sources.forWindow, nullptr);
  }
  if (row.monitors) {
    ASSERT_NE(sources.forMonitor, nullptr) << "GetDpiForMonitor not looked up where GetDpiForWindow is missing";
    EXPECT_EQ(Narrow(ModuleFileHolding(reinterpret_cast<SystemFunction>(sources.forMonitor))), Narrow(SystemShcore()));
  } else {
    EXPECT_EQ(sources.forMonitor, nullptr) << "shcore.dll looked at where it is not needed";
  }
}

INSTANTIATE_TEST_SUITE_P(Systems, ResolutionLookupTest, ::testing::ValuesIn(kSystems), RowName());

}  // namespace
}  // namespace qm47::test
