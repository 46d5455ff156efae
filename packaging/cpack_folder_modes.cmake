# Run by cpack once it has staged the package and before it packs it
# (CPACK_PRE_BUILD_SCRIPTS): the folders it staged get Debian's 0755. CPack
# makes them with the umask of whoever builds (drwx------ under umask 077,
# group-writable under 002), and neither CMAKE_ nor
# CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS reaches them in CMake 3.25;
# the files have fixed modes already.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(folders)
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND folders "${path}")
  endif()
endforeach()
if(folders)
  file(CHMOD ${folders} DIRECTORY_PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
