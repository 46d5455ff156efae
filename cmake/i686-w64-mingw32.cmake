# Cross-building QM47.exe: 32-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-i686). The -posix compilers carry the std::thread support
# that GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QM47_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QM47_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QM47_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QM47_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${QM47_MINGW_TRIPLET}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${QM47_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtimes go into the executable, so that QM47.exe and the test programs
# need nothing but Windows' own DLLs; -static also takes winpthread's archive
# rather than its DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# The static runtimes bring their debugging sections along; a release drops them.
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# ctest runs the cross-built tests under Wine, sealed off from the machine's
# serial ports.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
