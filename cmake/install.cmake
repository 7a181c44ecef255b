# Installing and packaging: the program, its desktop entry, icon and AppStream
# metainfo, laid out as every desktop expects them. `cmake --install` puts them
# under the prefix; `cpack -G DEB` builds a Debian package of the same files.
include(GNUInstallDirs)

set(MORLAVI_APP_ID org.morlavi.Morlavi)
set(MORLAVI_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)
set(MORLAVI_ICON_DIR ${PROJECT_SOURCE_DIR}/resources/icons)

install(TARGETS morlavi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The built-in player's engine, loaded at the first play from the program's
# module folder (see src/app/player/mediaengineloader.h).
if(TARGET morlavi-mpv)
  install(TARGETS morlavi-mpv LIBRARY DESTINATION ${MORLAVI_MODULE_DIR})
endif()
install(FILES ${MORLAVI_DESKTOP_DIR}/${MORLAVI_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${MORLAVI_DESKTOP_DIR}/${MORLAVI_APP_ID}.metainfo.xml
  ${CMAKE_BINARY_DIR}/desktop/${MORLAVI_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${MORLAVI_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${MORLAVI_ICON_DIR}/morlavi-256.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME ${MORLAVI_APP_ID}.png)
install(FILES ${MORLAVI_ICON_DIR}/morlavi.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${MORLAVI_APP_ID}.svg)

set(CPACK_PACKAGE_NAME morlavi)
set(CPACK_PACKAGE_VENDOR "Morlavi")
set(CPACK_PACKAGE_CONTACT "Morlavi developers <morlavi@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Find films and series on video-resource sites and get their play addresses")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no shared-library check finds them: the window system
# plug-ins, the picture formats of posters, a font with Chinese characters, and
# what the player's engine module needs (libmpv, Qt's OpenGL widgets, and an
# OpenGL driver).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins, fonts-wqy-microhei | fonts-noto-cjk, libmpv2, libqt6openglwidgets6, libgl1-mesa-dri")
set(CPACK_GENERATOR DEB)
include(CPack)
