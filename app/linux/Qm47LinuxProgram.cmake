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
set(icon_entries)
foreach(size 32 64 128)
  set(png ${icon_folder}/${size}x${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folder}
    COMMAND Python3::Interpreter ${QM47_ICON_SCRIPT} --png ${size} ${png}
    DEPENDS ${QM47_ICON_SCRIPT}
    COMMENT "Drawing the ${size}x${size} window icon"
    VERBATIM)
  list(APPEND icon_files ${png})
  string(APPEND icon_entries "    <file alias=\"${size}x${size}.png\">${png}</file>\n")
endforeach()
# The 32 x 32 drawing, for the tests that compare what the windows show with it.
set(QM47_ICON_32_PNG ${icon_folder}/32x32.png PARENT_SCOPE)

# The resource is compiled by a rule of our own rather than qt_add_resources,
# which would give each drawing a second rule in a target of its own. The
# resource records each file's time: rcc takes SOURCE_DATE_EPOCH instead, so
# that two builds give the same bytes while each file keeps the time it was
# drawn, and an up-to-date tree has nothing to redraw.
set(qrc ${CMAKE_CURRENT_BINARY_DIR}/qm47_icon.qrc)
file(CONFIGURE OUTPUT ${qrc} CONTENT "<RCC>\n  <qresource prefix=\"/MAINICON\">\n${icon_entries}  </qresource>\n</RCC>\n")
set(qrc_source ${CMAKE_CURRENT_BINARY_DIR}/qrc_qm47_icon.cpp)
set(rcc_options)
if(NOT QT_FEATURE_zstd)
  list(APPEND rcc_options --no-zstd)  # as qt_add_resources does: Qt's own reader could not read it
endif()
add_custom_command(
  OUTPUT ${qrc_source}
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${QM47_SOURCE_DATE_EPOCH}
          $<TARGET_FILE:Qt6::rcc> ${rcc_options} --name qm47_icon --output ${qrc_source} ${qrc}
  DEPENDS ${icon_files} ${qrc} Qt6::rcc
  COMMENT "Compiling the window icons into a Qt resource"
  VERBATIM)

# An object library, so that the backend's own tests can carry the same icon:
# the resource registers itself when the program starts.
add_library(qm47_resources OBJECT ${qrc_source})
target_link_libraries(qm47_resources PRIVATE Qt6::Core)

if(TARGET qm47_program)
  target_link_libraries(qm47_program PRIVATE qm47_resources)
endif()
