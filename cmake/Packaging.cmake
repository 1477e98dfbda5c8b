# The Debian package: `cmake --build build --target package` writes
# sondrevale_<version>_<arch>.deb into the build folder. It holds the editor,
# svcfg and sv-unit-sim, the editor's desktop entry, icons and the MIME type of
# project files, and svcfg's man page. The icons and the man page are made in
# the build: the icons from the mark the editor draws for its windows
# (assets/linux/draw_icon.cpp), the man page from svcfg's own --help.
include(GNUInstallDirs)

install(TARGETS svcfg sv-unit-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(TARGET sondrevale-editor)
  install(TARGETS sondrevale-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(SV_LINUX_ASSETS ${CMAKE_SOURCE_DIR}/assets/linux)
  install(FILES ${SV_LINUX_ASSETS}/sondrevale-editor.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${SV_LINUX_ASSETS}/sondrevale-editor.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

  add_executable(sv_draw_icon ${SV_LINUX_ASSETS}/draw_icon.cpp)
  target_link_libraries(sv_draw_icon PRIVATE svgui)
  set(SV_ICON_DIR ${CMAKE_BINARY_DIR}/icons/hicolor)
  set(SV_ICONS)
  foreach(size 16 32 48 64 128 256)
    list(APPEND SV_ICONS ${SV_ICON_DIR}/${size}x${size}/apps/sondrevale-editor.png)
  endforeach()
  add_custom_command(OUTPUT ${SV_ICONS}
    COMMAND sv_draw_icon ${SV_ICON_DIR}
    DEPENDS sv_draw_icon
    COMMENT "Drawing the editor's icons"
    VERBATIM)
  add_custom_target(sv_icons ALL DEPENDS ${SV_ICONS})
  install(DIRECTORY ${SV_ICON_DIR} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()

find_program(SV_HELP2MAN help2man)
if(SV_HELP2MAN)
  set(SV_MAN_PAGE ${CMAKE_BINARY_DIR}/man/svcfg.1.gz)
  add_custom_command(OUTPUT ${SV_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_svcfg_manpage.sh $<TARGET_FILE:svcfg> ${SV_PRODUCT_VERSION}
            ${SV_MAN_PAGE}
    DEPENDS svcfg ${CMAKE_CURRENT_LIST_DIR}/make_svcfg_manpage.sh
    COMMENT "Writing svcfg's man page from its --help"
    VERBATIM)
  add_custom_target(sv_man_page ALL DEPENDS ${SV_MAN_PAGE})
  install(FILES ${SV_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found (scripts/deps.sh installs it): the package has no man page for svcfg")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sondrevale)
set(CPACK_PACKAGE_VERSION ${SV_PRODUCT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morwen-Ax")
set(CPACK_PACKAGE_CONTACT "Morwen-Ax <support@morwen-ax.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration editor for SondreVale protocol gateways")
set(CPACK_PACKAGE_DESCRIPTION
    "The desktop editor builds a unit's configuration, saves it as a .prj project file, \
shows and prints the data map and talks to a unit over a serial cable. svcfg is the same \
core on the command line; sv-unit-sim is a simulated unit on a pseudo-terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from dpkg-shlibdeps. The MIME type and the
# desktop entry are registered by the file triggers of shared-mime-info and
# desktop-file-utils, so the package needs no maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, shared-mime-info, desktop-file-utils")
include(CPack)
