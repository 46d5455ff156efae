# Two builds of one commit give the same bytes, wherever and whenever they
# run. Every date the build writes (QM47.exe's PE timestamp, the dates in the
# Debian package) is SOURCE_DATE_EPOCH; when the caller sets none, it is the
# commit's time. A tree without Git history falls back to the release date
# of the project's version (QM47_RELEASE_EPOCH).
#
#   QM47_SOURCE_DATE_EPOCH   the seconds since 1970 that every date is
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(QM47_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(source "SOURCE_DATE_EPOCH")
else()
  find_package(Git QUIET)
  set(commit_time "")
  if(Git_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0)
      set(commit_time "")
    endif()
    # A new commit changes the time: configure again then.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND EXISTS "${git_dir}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
    endif()
  endif()
  if(commit_time MATCHES "^[0-9]+$")
    set(QM47_SOURCE_DATE_EPOCH ${commit_time})
    set(source "the last commit")
  else()
    set(QM47_SOURCE_DATE_EPOCH ${QM47_RELEASE_EPOCH})
    set(source "the release date, since the tree has no Git history")
  endif()
endif()
message(STATUS "Dates in the build: ${QM47_SOURCE_DATE_EPOCH}, from ${source}")

# The linker takes the PE timestamp from the environment (binutils 2.38 on).
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QM47_SOURCE_DATE_EPOCH})

# No build folder in the binaries: __FILE__ and the debugging information
# name the sources relative to the top of the tree (and so the build ID,
# a hash over them, is the same from any folder).
# The last map that matches is the one taken, so the build folder's wins
# where it lies inside the sources.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
