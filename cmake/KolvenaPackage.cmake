# The Debian package (cpack -G DEB, see scripts/package.sh): what `cmake --install` puts under the prefix,
# installed under /usr. Its Depends are the Debian packages of the shared libraries the programs link
# (found by dpkg-shlibdeps) and the tools and fonts the program uses at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kolvena)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_VENDOR "Kolvena developers")
set(CPACK_PACKAGE_CONTACT "Kolvena developers <developers@kolvena.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "internet-radio player and recorder")
set(CPACK_PACKAGE_DESCRIPTION
    "Kolvena keeps a catalogue of internet radio stations that you browse and\n"
    "narrow by title, country, genre and bitrate, plays a station with live\n"
    "track titles, reconnects after a loss, and records what plays into tagged\n"
    "MP3 and AAC files. kolvena-cli drives the same from a terminal.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.kolvena.net/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lame is the recorder's encoder command; the fonts have the metrics the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lame, fonts-open-sans, fonts-liberation2, fonts-dejavu-extra")
# Web pages and folders are opened through the desktop's default programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
