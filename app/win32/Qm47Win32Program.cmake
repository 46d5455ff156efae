# QM47.exe's resources (its icon, version information and manifest) and, in
# the tree that builds it, the program itself: a GUI-subsystem program whose
# entry is still the plain main() of QM47.cpp, which MinGW's start-up code
# calls. The icon is drawn at build time by tools/icon/make_icon.py.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QM47_ICON_FILE ${CMAKE_CURRENT_BINARY_DIR}/QM47.ico)
set(QM47_ICON_SCRIPT ${PROJECT_SOURCE_DIR}/tools/icon/make_icon.py)
add_custom_command(
  OUTPUT ${QM47_ICON_FILE}
  COMMAND Python3::Interpreter ${QM47_ICON_SCRIPT} --ico ${QM47_ICON_FILE}
  DEPENDS ${QM47_ICON_SCRIPT}
  COMMENT "Drawing QM47.ico"
  VERBATIM)

if(PROJECT_VERSION_PATCH STREQUAL "")
  set(QM47_VERSION_PATCH 0)
else()
  set(QM47_VERSION_PATCH ${PROJECT_VERSION_PATCH})
endif()
set(QM47_FILE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${QM47_VERSION_PATCH}.0)
set(QM47_COMPANY "QM47 developers")
set(QM47_COPYRIGHT "Copyright (C) 2026 QM47 developers")  # as packaging/copyright has it
set(QM47_MANIFEST_FILE ${CMAKE_CURRENT_BINARY_DIR}/QM47.exe.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/QM47.exe.manifest.in ${QM47_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/QM47.rc.in ${CMAKE_CURRENT_BINARY_DIR}/QM47.rc @ONLY)

# An object library, so that the backend's own tests carry the same icon and
# run under the same manifest.
add_library(qm47_resources OBJECT ${CMAKE_CURRENT_BINARY_DIR}/QM47.rc ${QM47_ICON_FILE})
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/QM47.rc PROPERTIES
    OBJECT_DEPENDS "${QM47_ICON_FILE};${QM47_MANIFEST_FILE}")

if(TARGET qm47_program)
  target_link_libraries(qm47_program PRIVATE qm47_resources qm47_small_runtime)
  set_target_properties(qm47_program PROPERTIES WIN32_EXECUTABLE ON)
  # Marks the program as one that runs as it should on a terminal server
  # (IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE), as Microsoft's linker
  # does by default: without it, Remote Desktop sessions give the program a
  # private copy of the Windows folder and its INI files.
  target_link_options(qm47_program PRIVATE -Wl,--tsaware)
endif()
