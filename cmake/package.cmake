# `make deb`: the Debian package of the install rules, by CPack (cpack -G DEB in the build).
# Its version is the project's; its dependencies are those dpkg-shlibdeps finds for the
# programs; every file the install rules put under /etc is a conffile; it has no maintainer
# script, so nothing is enabled or started (the unit of kvtctl serve stays disabled).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "kvt developers <kvt@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service program for the KVT refrigerant gas monitor")
# The package's description below the summary's line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
kvt is the service and setup program a technician runs in a terminal to
talk to a KVT multi-zone refrigerant gas monitor over a serial line or a
TCP serial server. kvtctl does the same work from the command line, for
scripts, fleets and monitoring systems; kvt-sim is a simulated monitor.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME kvt_${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/deb)

# What Debian wants in every package's doc directory: the copyright and a changelog, gzipped
# (changelog.gz: the package is native, its version the project's).
set(KVT_DEB_DIR ${CMAKE_BINARY_DIR}/deb-control)
string(TIMESTAMP KVT_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/deb/changelog.in ${KVT_DEB_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${KVT_DEB_DIR}/changelog.gz
                   COMMAND gzip -9 -n -c ${KVT_DEB_DIR}/changelog > ${KVT_DEB_DIR}/changelog.gz
                   DEPENDS ${KVT_DEB_DIR}/changelog
                   VERBATIM)
add_custom_target(kvt_deb_changelog ALL DEPENDS ${KVT_DEB_DIR}/changelog.gz)
# Only the package installs them: `make install` leaves the component out.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/deb/copyright ${KVT_DEB_DIR}/changelog.gz
        DESTINATION ${KVT_DOC_DIR} COMPONENT deb EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};kvt;ALL;/;${CMAKE_BINARY_DIR};kvt;deb;/")

# The conffiles: every file installed under /etc/kvt.
get_property(KVT_CONFIG_FILES GLOBAL PROPERTY KVT_CONFIG_FILES)
if(KVT_CONFIG_FILES)
  list(TRANSFORM KVT_CONFIG_FILES PREPEND /etc/kvt/)
  list(JOIN KVT_CONFIG_FILES "\n" conffiles)
  file(WRITE ${KVT_DEB_DIR}/conffiles "${conffiles}\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KVT_DEB_DIR}/conffiles)
endif()

include(CPack)
