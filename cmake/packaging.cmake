# The Debian package: `cpack -G DEB` in a build folder, or
# `cmake --workflow --preset package`, gives kestrova_<version>_<arch>.deb.
set(KESTROVA_PACKAGE_MAINTAINER "kestrova maintainers <maintainers@users.noreply.c-seed-672505ec.example>"
    CACHE STRING "The Maintainer field of the Debian package")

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

# The program and the compressed manual page; not the plain one.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Program;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};DebianManual;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTROVA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from the shared libraries the binary really links
# (dpkg-shlibdeps), so it stays right however the program is linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
