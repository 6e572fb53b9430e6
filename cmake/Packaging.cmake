# A Debian package of the program: `cpack --config <build>/CPackConfig.cmake`
# (scripts/package.sh builds it with Debian's hardening flags and checks it with
# lintian). Library dependencies come from dpkg-shlibdeps; the Qt plugins the
# windows load at run time are named here, and the ODBC drivers users connect
# through are recommended, not required.

# GRAVELIN_MAINTAINER and GRAVELIN_HOMEPAGE are set in data/CMakeLists.txt (the
# changelog and the AppStream metadata name them too).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME db2gravelin)
set(CPACK_PACKAGE_VENDOR "DB2Gravelin")
set(CPACK_PACKAGE_CONTACT "${GRAVELIN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GRAVELIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "LOB editor for IBM DB2 databases")
set(CPACK_PACKAGE_DESCRIPTION
  "Views, edits, imports and exports the large-object columns (BLOB, CLOB, DBCLOB)
of IBM DB2 databases, directly or through an SSH tunnel, and of SQLite files.
Import and export jobs are saved as task files that run unattended from the
command line or a scheduler.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY db2gravelin)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};program;/;${CMAKE_BINARY_DIR};${PROJECT_NAME};guide;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GRAVELIN_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program is stripped; its debugging symbols go to a db2gravelin-dbgsym
# package (.ddeb) under /usr/lib/debug/.build-id, where gdb finds them. CPack
# splits only unstripped files, and strips them itself when it does.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Loaded as plugins, so dpkg-shlibdeps cannot see them: the X11/Wayland platform,
# the SVG pictures, the image formats of the picture view.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# The ODBC tools and the SQLite driver users log on through, the picture formats
# and the Wayland platform; the PostgreSQL driver only serves the tests.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unixodbc, libsqliteodbc, qt6-image-formats-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cron")
include(CPack)
