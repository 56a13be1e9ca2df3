# The Debian package (cpack -G DEB): the program, the command-line companion, the help manual,
# the desktop entry and the icon, with the libraries they load declared as dependencies.
include(GNUInstallDirs)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/mailvane RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mailvane)
set(CPACK_PACKAGE_VENDOR "Mailvane developers")
set(CPACK_PACKAGE_CONTACT "Mailvane developers <mailvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Recovers e-mail from Thunderbird mailbox files")
set(CPACK_PACKAGE_DESCRIPTION
    "Finds Thunderbird profiles and mailbox files, shows their folders and messages, and saves\n"
    "every message of the ticked mailboxes as numbered .eml files. Sources are only read.\n"
    "Includes mailvane-cli, the command-line companion.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY mailvane)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # mailvane_1.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/mailvane")
# dpkg-shlibdeps names the libraries the binaries link (Qt Widgets, Gui, Core, Svg, the C++
# runtime); Qt's X11 display plugin comes with its Gui library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core | fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
