# What `make package` puts into the Debian package, and how CPack builds it:
# the program and its two tools in /usr/bin, the desktop entry, the icon in
# the hicolor theme (SVG and PNG sizes rendered from it), the AppStream
# metadata, the manual pages and the changelog. Version and description come from project().

include(GNUInstallDirs)

set(NIVARO_APP_ID org.nivaro.Nivaro)

install(TARGETS nivaro nivaro-integrate nivaro-sample-boards
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every Debian package carries its copyright notice under its own name.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/nivaro)

# Manual pages of the program and the tools, and the package's changelog,
# compressed as Debian's policy asks (gzip -9, no name or time inside, so the
# package is the same from one build to the next).
find_program(NIVARO_GZIP gzip REQUIRED)
set(nivaro_compressed)
foreach(page nivaro nivaro-integrate nivaro-sample-boards)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/man/${page}.1.in
                 ${CMAKE_BINARY_DIR}/packaging/man/${page}.1 @ONLY)
  set(gz ${CMAKE_BINARY_DIR}/packaging/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${NIVARO_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/man/${page}.1
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/man/${page}.1
    VERBATIM)
  list(APPEND nivaro_compressed ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${NIVARO_GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog.Debian > ${changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog.Debian
  VERBATIM)
list(APPEND nivaro_compressed ${changelog_gz})
add_custom_target(nivaro_package_docs ALL DEPENDS ${nivaro_compressed})
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/nivaro)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/${NIVARO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${CMAKE_SOURCE_DIR}/packaging/${NIVARO_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${NIVARO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${NIVARO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the window's own SVG, and the PNG sizes that menus and docks look
# for first, rendered from it at build time.
set(nivaro_icon_svg ${CMAKE_SOURCE_DIR}/src/app/icons/nivaro.svg)
find_program(NIVARO_RSVG_CONVERT rsvg-convert REQUIRED)
set(nivaro_icon_pngs)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}/nivaro.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging/icons/${size}x${size}
    COMMAND ${NIVARO_RSVG_CONVERT} --width=${size} --height=${size} --format=png
            --output=${png} ${nivaro_icon_svg}
    DEPENDS ${nivaro_icon_svg}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND nivaro_icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(nivaro_icons ALL DEPENDS ${nivaro_icon_pngs})
install(FILES ${nivaro_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nivaro)
set(CPACK_PACKAGE_VENDOR Nivaro)
set(CPACK_PACKAGE_CONTACT "Nivaro <nivaro@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bulletin board advertising: browse boards, send one ad to many")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Nivaro helps a small firm advertise on public web bulletin boards. It holds a\n"
  "catalogue of forty boards in five trade sections, opens them in a built-in\n"
  "browser and shows every board page in one uniform look. One advertisement is\n"
  "written once, checked and sent to every ticked board in that board's own\n"
  "format; written ads are kept in an archive. The interface is in Russian.\n"
  "\n"
  "The package also holds nivaro-integrate, which rewrites a saved board page as\n"
  "the program shows it, and nivaro-sample-boards, which serves the sample boards.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the binaries link, and the browser engine's helper process, come
# from dpkg-shlibdeps. The SVG icon engine that draws the toolbar icons is a
# plugin, loaded at run time, which it cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6")
# Fonts with Cyrillic glyphs in place of the faces the window is drawn in,
# and the Russian texts of Qt's standard dialogs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-dejavu-core, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libreoffice-writer, xvfb")
include(CPack)
