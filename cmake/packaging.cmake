# The Debian package: `cpack -G DEB` in a build folder, or
# `cmake --workflow --preset package`, gives kestrova_<version>_<arch>.deb.
# The same commit gives the same package, byte for byte (see the time stamps
# below and build_flags.cmake).
# A placeholder in the reserved .invalid domain, which no mail reaches; whoever
# packages it names themself here.
set(KESTROVA_PACKAGE_MAINTAINER "kestrova maintainers <maintainers@kestrova.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

# usr/share/doc/kestrova: the copyright in Debian's machine-readable format,
# made from LICENSE so the two always agree, and the changelog, compressed.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" holder "${licence}")
set(holder ${CMAKE_MATCH_1})
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 terms)
string(STRIP "${terms}" terms)
# A field's continuation lines start with a blank; an empty line is " .".
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
set(copyright ${PROJECT_BINARY_DIR}/copyright)
file(CONFIGURE OUTPUT ${copyright} @ONLY CONTENT "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")
set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})
install(FILES ${copyright} DESTINATION ${docdir} COMPONENT DebianDocs EXCLUDE_FROM_ALL)
install_gzipped(${PROJECT_SOURCE_DIR}/doc/changelog ${docdir} DebianDocs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "yearly cost and earnings worksheet for truck owner-operators")
# The long description, one line of the control file per element.
set(description
    "kestrova asks an owner-operator 26 questions on a framed 80x25 terminal"
    "form (miles, fuel, per-mile, weekly, monthly and yearly costs, charges,"
    "loaded and empty miles, pay and freight) and works out the yearly fixed"
    "expense, variable expenses, revenue and net pre-tax earnings. Answers can"
    "also come from a file, with the transcript written to another.")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION ${description})
set(CPACK_PACKAGE_CONTACT ${KESTROVA_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)

# The program, the compressed manual page (not the plain one), the copyright
# and the changelog.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Program;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};DebianManual;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};DebianDocs;/")
# Folders as Debian has them, whatever the packager's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Every time stamp in the package is the last commit's, read when cpack runs.
set(CPACK_KESTROVA_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_time.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTROVA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the shared libraries the binary really links
# (dpkg-shlibdeps), so it stays right however the program is linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)

# The source release, kestrova-<version>.tar.gz (`cmake --workflow --preset
# dist`, or the `dist` target of any build).
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DNAME=${PROJECT_NAME} -DVERSION=${PROJECT_VERSION}
          -DOUTPUT_DIR=${PROJECT_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/source_release.cmake
  VERBATIM)
