# Installs the program the way a Linux desktop expects it (the executable,
# a desktop entry, hicolor icons, AppStream metainfo, a manual page and the
# package's documents) and describes the Debian package that
# `cpack -G DEB` makes from that tree. scripts/package.sh drives it.
include(GNUInstallDirs)

set(ORVANE_PACKAGE_MAINTAINER "" CACHE STRING
    "The package's maintainer, \"Name <address>\"; empty takes the author of the source tree's last commit")
if(NOT ORVANE_PACKAGE_MAINTAINER)
  # Every clone has a last commit, while git's own user may be unset.
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%an\ <%ae>
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ORVANE_PACKAGE_MAINTAINER OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
endif()

# The release date of the changelog, the metainfo and the manual page.
# string(TIMESTAMP) honours SOURCE_DATE_EPOCH, which scripts/package.sh sets
# to the last commit's time so that the same tree makes the same package.
string(TIMESTAMP ORVANE_RELEASE_DAY "%Y-%m-%d" UTC)
string(TIMESTAMP ORVANE_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

# Directories that installing creates get the usual modes whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

set(orvane_packaging ${PROJECT_SOURCE_DIR}/res/packaging)
set(orvane_staged ${PROJECT_BINARY_DIR}/packaging)
configure_file(${orvane_packaging}/orvane.desktop.in
               ${orvane_staged}/${ORVANE_APP_ID}.desktop @ONLY)
configure_file(${orvane_packaging}/orvane.metainfo.xml.in
               ${orvane_staged}/${ORVANE_APP_ID}.metainfo.xml @ONLY)
configure_file(${orvane_packaging}/orvane.1.in ${orvane_staged}/orvane.1 @ONLY)
configure_file(${orvane_packaging}/changelog.in ${orvane_staged}/changelog @ONLY)
configure_file(${orvane_packaging}/copyright.in ${orvane_staged}/copyright @ONLY)

# Debian ships manual pages and changelogs compressed with gzip -9n: best
# compression, and neither name nor time in the header.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(orvane_compressed)
foreach(document orvane.1 changelog)
  add_custom_command(OUTPUT ${orvane_staged}/${document}.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${orvane_staged}/${document}
    DEPENDS ${orvane_staged}/${document}
    COMMENT "Compressing ${document}")
  list(APPEND orvane_compressed ${orvane_staged}/${document}.gz)
endforeach()
add_custom_target(orvane_compressed_documents ALL DEPENDS ${orvane_compressed})

# qt_standard_project_setup() points the installed program at $ORIGIN/../lib
# for libraries of its own; it has none, and Qt and FreeImage are the
# system's.
set_target_properties(orvane PROPERTIES INSTALL_RPATH "")
install(TARGETS orvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${orvane_staged}/${ORVANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${orvane_staged}/${ORVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${orvane_staged}/orvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(orvane_docdir ${CMAKE_INSTALL_DATADIR}/doc/orvane)
install(FILES ${orvane_staged}/copyright ${orvane_staged}/changelog.gz
        DESTINATION ${orvane_docdir})

foreach(size IN LISTS ORVANE_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/orvane-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ORVANE_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/orvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ORVANE_APP_ID}.svg)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "extract and view the images of a PDF's first pages")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvane pulls the embedded images out of pages 1 to 3 of a PDF file, saves
them in the picture format the user picks (JPEG, TIFF, BMP, WBMP, PGM, PPM or
PNG, or the Netpbm files of the extraction tool as they are) and then shows
them one at a time at their natural size.

The user interface is in Simplified Chinese. The images are extracted by
pdfimages from poppler-utils.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; the extraction tool is a program
# the package runs, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "poppler-utils")
# The interface is Chinese: without a CJK font its texts show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, qt6-translations-l10n")
include(CPack)
