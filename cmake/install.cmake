# What `make install` and the package put where. Paths are the GNU ones under the prefix
# (/usr/local by default; the package's /usr puts the configuration in /etc).
include(GNUInstallDirs)

set(KVT_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
set(KVT_SYSTEMD_UNIT_DIR lib/systemd/system)
set(KVT_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# What depends on the prefix is decided when installing, as the prefix may be given then
# (`cmake --install --prefix`, CPack's /usr): the configuration goes to /etc/kvt for the prefix
# /usr and to PREFIX/etc/kvt otherwise; zsh completion to Debian zsh's vendor directory for
# /usr and to zsh's site-functions otherwise (both are in Debian zsh's fpath).
install(CODE [[
  if(CMAKE_INSTALL_PREFIX MATCHES "(^|/)usr/*$")
    get_filename_component(KVT_CONFIG_DIR "${CMAKE_INSTALL_PREFIX}/../etc/kvt" ABSOLUTE)
    set(KVT_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_PREFIX}/share/zsh/vendor-completions")
  else()
    set(KVT_CONFIG_DIR "${CMAKE_INSTALL_PREFIX}/etc/kvt")
    set(KVT_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_PREFIX}/share/zsh/site-functions")
  endif()
]])

# The programs, without their symbols (and so without the build's paths in debug data):
# `cmake --install --strip` strips them, the package is stripped by CPack.
install(TARGETS kvt kvtctl kvtctl-serve kvt-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages live beside the help texts they describe; installed gzipped, as man reads
# them and Debian wants them.
set(KVT_MAN_PAGES
    ${CMAKE_SOURCE_DIR}/src/app/kvt.1
    ${CMAKE_SOURCE_DIR}/ctl/kvtctl.1
    ${CMAKE_SOURCE_DIR}/ctl/kvt-sites.5
    ${CMAKE_SOURCE_DIR}/sim/kvt-sim.1)
set(KVT_GZIPPED_PAGES)
foreach(page ${KVT_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  set(gzipped ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND gzip -9 -n -c ${page} > ${gzipped}
                     DEPENDS ${page}
                     VERBATIM)
  list(APPEND KVT_GZIPPED_PAGES ${gzipped})
  install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(kvt_man_pages ALL DEPENDS ${KVT_GZIPPED_PAGES})
# kvtctl-serve is kvtctl serve's exporter: its page is kvtctl's.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
file(CREATE_LINK kvtctl.1.gz ${CMAKE_BINARY_DIR}/man/kvtctl-serve.1.gz SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/man/kvtctl-serve.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/ctl/completion/kvtctl.bash
        DESTINATION ${KVT_BASH_COMPLETION_DIR} RENAME kvtctl)
install(CODE "file(INSTALL DESTINATION \"\${KVT_ZSH_COMPLETION_DIR}\" TYPE FILE RENAME _kvtctl
                   FILES \"${CMAKE_SOURCE_DIR}/ctl/completion/kvtctl.zsh\")")

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${KVT_DOC_DIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${KVT_DOC_DIR})
endif()

# A configuration file: SOURCE installed as KVT_CONFIG_DIR/NAME unless that file is there
# already (an upgrade by `make install` keeps the operator's; the package's fresh tree always
# gets it, and dpkg keeps a changed conffile itself). Recorded in install_manifest.txt only
# when installed, so `make uninstall` removes only what this install put there.
function(kvt_install_config source name)
  set_property(GLOBAL APPEND PROPERTY KVT_CONFIG_FILES ${name})
  install(CODE "
    if(EXISTS \"\$ENV{DESTDIR}\${KVT_CONFIG_DIR}/${name}\")
      message(STATUS \"Kept: \$ENV{DESTDIR}\${KVT_CONFIG_DIR}/${name}\")
    else()
      file(INSTALL DESTINATION \"\${KVT_CONFIG_DIR}\" TYPE FILE RENAME \"${name}\"
           FILES \"${source}\")
    endif()")
endfunction()

# kvtctl serve: its unit, an example sites file and web config. The unit is installed, never
# enabled (the package has no script that would); the files under KVT_CONFIG_DIR are the
# package's conffiles (cmake/package.cmake lists every file installed there), and `make install`
# leaves a file already there as it is, so an upgrade keeps the operator's.
if(EXISTS ${CMAKE_SOURCE_DIR}/packaging/kvtctl-serve.service)
  # The unit names kvtctl and the sites file where this install puts them (/usr/bin and
  # /etc/kvt for the package, PREFIX/bin and PREFIX/etc/kvt for make install).
  install(CODE "
    file(READ \"${CMAKE_SOURCE_DIR}/packaging/kvtctl-serve.service\" unit)
    string(REPLACE \"/usr/bin/kvtctl \" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kvtctl \" unit \"\${unit}\")
    string(REPLACE \"/etc/kvt/\" \"\${KVT_CONFIG_DIR}/\" unit \"\${unit}\")
    file(WRITE \"${CMAKE_BINARY_DIR}/unit/kvtctl-serve.service\" \"\${unit}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${KVT_SYSTEMD_UNIT_DIR}\" TYPE FILE
         FILES \"${CMAKE_BINARY_DIR}/unit/kvtctl-serve.service\")")
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/sites.example
                ${CMAKE_SOURCE_DIR}/packaging/web-config.example.yml
          DESTINATION ${KVT_DOC_DIR}/examples)
  kvt_install_config(${CMAKE_SOURCE_DIR}/packaging/sites.example sites)
  kvt_install_config(${CMAKE_SOURCE_DIR}/packaging/web-config.example.yml web-config.yml)
endif()
