# Flags for the builds that are released: the `app` and `release` presets.

# The hardening Debian builds its packages with (what dpkg-buildflags gives
# with DEB_BUILD_MAINT_OPTIONS=hardening=+all): fortified C library calls, the
# stack protector, format strings checked, relocations read-only and bound at
# start. Not its -O2 -g, which would replace the build type's optimisation.
# The program is a position-independent executable already, as the compiler
# makes them by default. tests/cli/hardening_test.sh holds this list against
# dpkg-buildflags and the built program against hardening-check.
if(KESTROVA_HARDENING)
  # A packager's own fortify level (CXXFLAGS=-D_FORTIFY_SOURCE=3) stands.
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_options(-D_FORTIFY_SOURCE=2)
  endif()
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# The same program from the same commit wherever it is checked out and
# whenever it is built: the file names the program keeps (source locations)
# are relative to the source folder, and a use of the build's date or time
# is an error. The package's time stamps come from the commit (packaging.cmake).
if(KESTROVA_REPRODUCIBLE)
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -Wdate-time)
endif()
