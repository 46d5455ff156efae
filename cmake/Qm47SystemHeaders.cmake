# Objects are compiled again when the system's headers change. make goes by
# file times, and a header that a package installs keeps the time the package
# was built: an update installed after a build can bring headers older than
# the objects (glibc's <sys/pidfd.h> did), and make would keep the old
# objects. So the versions of the installed packages that hold files in the
# compiler's own include folders are part of every compile command: a new
# version changes the flags, and CMake rebuilds every object whose flags
# changed. This holds from the tree's next configure on: scripts/build
# configures at every build. Where there is no dpkg, the times are all there is.
#
#   QM47_SYSTEM_HEADERS   a digest of those packages' names and versions
#
# The list itself goes to system-header-packages.txt in the tree, so that a
# rebuild of every object can be told from a rule that always runs
# (scripts/check-up-to-date).
find_program(QM47_DPKG dpkg)
find_program(QM47_DPKG_QUERY dpkg-query)
if(QM47_DPKG AND QM47_DPKG_QUERY AND CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  # dpkg -S prints "package, package: folder" for each folder it knows.
  execute_process(COMMAND ${QM47_DPKG} -S ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}
                  OUTPUT_VARIABLE owners ERROR_QUIET)
  string(REGEX REPLACE ": [^\n]*" "" owners "${owners}")
  string(REGEX REPLACE "[, \n]+" ";" owners "${owners}")
  list(REMOVE_ITEM owners "")
  list(REMOVE_DUPLICATES owners)
  list(SORT owners)
  set(versions "")
  if(owners)
    execute_process(COMMAND ${QM47_DPKG_QUERY} -W "-f=\${Package}:\${Architecture}=\${Version}\\n" ${owners}
                    OUTPUT_VARIABLE versions ERROR_QUIET)
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/system-header-packages.txt CONTENT "${versions}")
  string(SHA1 digest "${versions}")
  string(SUBSTRING "${digest}" 0 16 QM47_SYSTEM_HEADERS)
  add_compile_definitions(QM47_SYSTEM_HEADERS=${QM47_SYSTEM_HEADERS})
endif()
