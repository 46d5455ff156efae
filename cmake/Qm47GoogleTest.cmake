# GoogleTest: Debian's package natively; built from Debian's sources when
# cross-building, since no MinGW build of it is packaged.
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(library gtest gtest_main gmock gmock_main)
    set_property(TARGET ${library} PROPERTY COMPILE_OPTIONS -w)  # not our code
  endforeach()
  # Newer GoogleTest sources name their targets GTest::... themselves.
  foreach(library gtest gtest_main gmock)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# One test executable. Natively each case runs as its own ctest test; under
# an emulator each process costs seconds, so the whole executable is one test.
# ENVIRONMENT holds VAR=value entries that every case runs with (natively one
# at most, below). A program that can run none of its cases on this machine
# says why and exits with 77, which counts as skipped
# (tests/e2e/harness/needs_private_namespace.cpp).
# Every one may name its tables' rows with tests/support/row_name.h.
function(qm47_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES;LABELS;ENVIRONMENT")
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} row_name GTest::gtest GTest::gmock GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${ARG_ENVIRONMENT}")
    qm47_stop_wine_after_this_folders_tests()
  else()
    # HOME, the XDG folders and Qt's runtime folder of its own (tests/support/own_home.cpp).
    target_link_libraries(${target} PRIVATE own_home)
    # The discovery flattens a list among its properties, so a second entry
    # would become a property name of its own and never reach the cases.
    list(LENGTH ARG_ENVIRONMENT entries)
    if(entries GREATER 1)
      message(FATAL_ERROR "${target}: one ENVIRONMENT entry at most: ${ARG_ENVIRONMENT}")
    endif()
    # NO_PRETTY_VALUES: a case is named by its row name, not by the bytes of its row.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 30 NO_PRETTY_VALUES
                         PROPERTIES LABELS "${ARG_LABELS}" SKIP_RETURN_CODE 77 ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# Under Wine, every test of a folder that has GoogleTest programs, whatever
# adds it, ends before the clean-up (tests/CMakeLists.txt) stops the tree's
# wineservers: the clean-up must not stop a server that a test still uses.
# Called at the end of the folder, when all of its tests are there.
function(qm47_require_wine_clean_up)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED qm47_wine_servers)
  endforeach()
endfunction()

function(qm47_stop_wine_after_this_folders_tests)
  get_property(scheduled DIRECTORY PROPERTY QM47_WINE_CLEAN_UP_SCHEDULED)
  if(NOT scheduled)
    set_property(DIRECTORY PROPERTY QM47_WINE_CLEAN_UP_SCHEDULED ON)
    cmake_language(DEFER CALL qm47_require_wine_clean_up)
  endif()
endfunction()
