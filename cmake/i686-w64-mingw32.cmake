# Cross-building for 32-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-i686-win32 and -posix). QM47.exe is built by the win32 thread
# model's compilers: their runtime calls nothing that Windows XP lacks, where
# the posix model's (winpthreads) imports GetTickCount64. The test programs
# need the posix model's std::thread for GoogleTest and are built in a tree of
# their own by i686-w64-mingw32-posix.cmake, which sets QM47_MINGW_THREADS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

if(NOT DEFINED QM47_MINGW_THREADS)
  set(QM47_MINGW_THREADS win32)
endif()
set(QM47_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QM47_MINGW_TRIPLET}-gcc-${QM47_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${QM47_MINGW_TRIPLET}-g++-${QM47_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${QM47_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${QM47_MINGW_TRIPLET}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QM47_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtimes go into the executable, so that QM47.exe and the test programs
# need nothing but Windows' own DLLs; -static also takes winpthread's archive
# rather than its DLL. The header says Windows XP (5.1) is enough to load it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--major-os-version,5,--minor-os-version,1,--major-subsystem-version,5,--minor-subsystem-version,1")
# The static runtimes bring their debugging sections along; a release drops them.
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# ctest runs the cross-built tests under Wine, sealed off from the machine's
# serial ports, in a prefix of this tree's own (kept in it for the next run)
# unless a test names another in QM47_WINEPREFIX.
set(QM47_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
set(QM47_WINE_DEFAULT_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QM47_WINE_RUN} --default-prefix ${QM47_WINE_DEFAULT_PREFIX})
