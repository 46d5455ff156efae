# The Linux program's resources: MAINICON, the picture QM47.exe and the
# package's icons show, drawn at build time by tools/icon/make_icon.py in the
# sizes a window's icon is asked for, and carried in the program as a Qt
# resource (there are no Windows resources here). The class library's Qt
# backend makes them the windows' icon.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_package(Qt6 REQUIRED COMPONENTS Core)

set(QM47_ICON_SCRIPT ${PROJECT_SOURCE_DIR}/tools/icon/make_icon.py)
set(icon_folder ${CMAKE_CURRENT_BINARY_DIR}/MAINICON)
set(icon_files)
foreach(size 32 64 128)
  set(png ${icon_folder}/${size}x${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folder}
    COMMAND Python3::Interpreter ${QM47_ICON_SCRIPT} --png ${size} ${png}
    # The resource records each file's time: the build's date, not the hour
    # it was drawn, keeps two builds the same (cmake/Qm47Reproducible.cmake).
    COMMAND touch --date=@${QM47_SOURCE_DATE_EPOCH} ${png}
    DEPENDS ${QM47_ICON_SCRIPT}
    COMMENT "Drawing the ${size}x${size} window icon"
    VERBATIM)
  list(APPEND icon_files ${png})
endforeach()
# The 32 x 32 drawing, for the tests that compare what the windows show with it.
set(QM47_ICON_32_PNG ${icon_folder}/32x32.png PARENT_SCOPE)

# An object library, so that the backend's own tests can carry the same icon.
add_library(qm47_resources OBJECT)
qt_add_resources(qm47_resources qm47_icon PREFIX /MAINICON BASE ${icon_folder} FILES ${icon_files})
target_link_libraries(qm47_resources PRIVATE Qt6::Core)

if(TARGET qm47_program)
  target_link_libraries(qm47_program PRIVATE qm47_resources)
endif()
