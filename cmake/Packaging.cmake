# A Debian package of the program: `cpack --config <build>/CPackConfig.cmake`
# (scripts/package.sh builds it and checks it). Library dependencies come from
# dpkg-shlibdeps; the Qt plugins the windows load at run time are named here, and
# the ODBC drivers are recommended, not required.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME db2gravelin)
set(CPACK_PACKAGE_VENDOR "DB2Gravelin")
set(CPACK_PACKAGE_CONTACT "DB2Gravelin maintainers <db2gravelin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LOB editor for IBM DB2 databases")
set(CPACK_PACKAGE_DESCRIPTION
  "Views, edits, imports and exports the large-object columns (BLOB, CLOB, DBCLOB)
of IBM DB2 databases, directly or through an SSH tunnel, and of SQLite files.
Import and export jobs are saved as task files that run unattended from the
command line or a scheduler.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY db2gravelin)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};program;/;${CMAKE_BINARY_DIR};${PROJECT_NAME};guide;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/db2gravelin")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plugins, so dpkg-shlibdeps cannot see them: the X11/Wayland platform,
# the SVG pictures, the image formats of the picture view.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unixodbc, libsqliteodbc, odbc-postgresql, qt6-image-formats-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cron")
include(CPack)
