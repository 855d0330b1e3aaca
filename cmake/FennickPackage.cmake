# The Debian package: `cpack --config build/release/CPackConfig.cmake` in the
# build folder (or scripts/package-check, which also tries it on a fresh
# Debian root). The libraries it needs are found by dpkg-shlibdeps from the
# program itself.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fennick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Fennick")
set(CPACK_PACKAGE_CONTACT "Fennick developers <fennick@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Operates universal device programmers")
set(CPACK_PACKAGE_DESCRIPTION
    "Fennick operates a family of universal device programmers: pick a chip, load an image, then blank-check, program, verify, read, erase and protect it, at the bench or in a production gang.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Qt's platform plugins (the X11 one, and offscreen for a run without a
# display) come with the GUI library on Debian 12, which the program links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, qt6-translations-l10n")
include(CPack)
