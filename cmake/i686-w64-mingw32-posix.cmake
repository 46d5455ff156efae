# The Windows test programs' compilers: MinGW-w64's posix thread model, whose
# std::thread and std::mutex GoogleTest needs. QM47.exe itself is built by
# i686-w64-mingw32.cmake's win32 model.
set(QM47_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake)
