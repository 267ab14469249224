# What `cmake --install` puts under the prefix, laid out as GNUInstallDirs says, and the Debian package that
# `cpack -G DEB` makes of it: the program, its GTK module, the demo data folder, the desktop entry, the icons, the
# AppStream metadata and the manual page. Nothing of the tests, the tools or the benchmarks is installed.
#
# The desktop entry, the icons and the metadata are named by the application's id, the reverse-DNS name of the
# project's own (org.brannoc.Brannoc).
set(BRANNOC_APP_ID org.brannoc.Brannoc)
set(BRANNOC_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(BRANNOC_ICON_SIZES 48 64 128 256)
# The icon the window shows (set only when the demo content, which draws it, is built).
set(BRANNOC_WINDOW_ICON)

install(TARGETS brannoc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS brannoc_dialog_gtk LIBRARY DESTINATION ${BRANNOC_MODULE_DIR})

# The icons: the demo's seal of Brannoc drawn at the icon theme's sizes, and as a scalable picture.
if(TARGET DrawPictures)
  set(icons ${CMAKE_BINARY_DIR}/icons)
  set(icon_files ${icons}/brannoc.svg)
  foreach(size ${BRANNOC_ICON_SIZES})
    list(APPEND icon_files ${icons}/brannoc-${size}.png)
  endforeach()
  add_custom_command(OUTPUT ${icon_files}
    COMMAND DrawPictures --icons ${icons} brannoc ${BRANNOC_ICON_SIZES}
    DEPENDS DrawPictures
    COMMENT "Drawing the icons")
  add_custom_target(icons ALL DEPENDS ${icon_files})
  set(BRANNOC_WINDOW_ICON ${icons}/brannoc-128.png)
  foreach(size ${BRANNOC_ICON_SIZES})
    install(FILES ${icons}/brannoc-${size}.png RENAME ${BRANNOC_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  install(FILES ${icons}/brannoc.svg RENAME ${BRANNOC_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The demo data folder, which the installed program finds in share/brannoc/.
if(TARGET content)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/Data_full_Win32 DESTINATION ${BRANNOC_DATA_DIR})
endif()

install(FILES ${BRANNOC_PACKAGING}/${BRANNOC_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${BRANNOC_PACKAGING}/${BRANNOC_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${BRANNOC_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${BRANNOC_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(${BRANNOC_PACKAGING}/brannoc.6.in ${CMAKE_BINARY_DIR}/packaging/brannoc.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/brannoc.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The Debian package (cpack -G DEB in the build folder): the installed tree under /usr, stripped, with the
# dependencies that dpkg-shlibdeps reads off the program and the module.
set(CPACK_PACKAGE_NAME brannoc)
set(CPACK_PACKAGE_VENDOR "The Brannoc developers")
set(CPACK_PACKAGE_CONTACT "The Brannoc developers <maintainers@users.noreply.c-seed-fef4ed04.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hidden-object game in a seaside town")
# The package's description, its lines as they stand in the package.
set(CPACK_PACKAGE_DESCRIPTION "Grandfather Oswin has left in a hurry and his old chart of Brannoc bay lies
torn to pieces. Follow Mira on his trail through seven levels: hidden-object
scenes with a riddle, a jigsaw, a moth hunt, a sliding lock and a sea chest of
jewels to line up. Three players keep their own progress, and a timed mode
races the clock. In English and French.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Web links open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
include(CPack)
