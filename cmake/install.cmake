# Installing the suite and its Debian package.
#
# `cmake --install build [--prefix P]` puts the programs in P/bin (all in one
# folder: a program hands over to another from the folder of the running
# executable), README.md (with the picture it shows) in P/share/doc/kvt-office, the man
# pages in P/share/man, and the bash completion of kvt-admin in
# P/share/bash-completion/completions. The prefix is /usr/local unless told; the
# Debian package (`cmake --build build --target package`) installs under /usr.

include(GNUInstallDirs)

set(KVT_PROGRAMS KVT_ACC KVT_BIL KVT_DEF KVT_AGD KVT_PAT KVT_DOC KVT_MNU kvt-admin kvt-print)

# Every program answers --version with the project's version.
foreach(_program IN LISTS KVT_PROGRAMS)
  target_compile_definitions(${_program} PRIVATE KVT_VERSION="${PROJECT_VERSION}")
endforeach()

install(TARGETS ${KVT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(KVT_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/kvt-office)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${KVT_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/receipt.png DESTINATION ${KVT_DOCDIR})

install(FILES ${PROJECT_SOURCE_DIR}/docs/man/kvt-admin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/kvt.7 DESTINATION ${CMAKE_INSTALL_MANDIR}/man7)
install(FILES ${PROJECT_SOURCE_DIR}/tools/admin/completion/kvt-admin.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kvt-admin)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kvt-office)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Office suite maintainers <office@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode office suite for a doctor's practice")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Full-screen text-mode programs for the office staff (accounts, billing,\n definitions, agenda, patients, doctors, and their menu) over one shared office directory,\n with the administration tool kvt-admin and the printout renderer kvt-print.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs are built with debugging information; the package carries them stripped.
set(CPACK_STRIP_FILES ON)
# The libraries the programs link are found by dpkg-shlibdeps where it is
# installed; the font the printouts are drawn in is no library, so it is named.
find_program(KVT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KVT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-dejavu-core")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6, libstdc++6, libsqlite3-0, libssl3, libncursesw6, libtinfo6, libcairo2, fontconfig, fonts-dejavu-core")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client, poppler-utils")
include(CPack)
