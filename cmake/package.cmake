# The Debian package, made by CPack from the install rules: `cpack --preset package` in the source
# folder, or `cpack --config build-package/CPackConfig.cmake`. It lands in the build folder as
# mailcode_<version>_<architecture>.deb.
if(NOT MAILCODE_GZIP)
  message(STATUS "gzip not found: no Debian package")
  return()
endif()

# What only the package holds, in share/doc/mailcode: the copyright file in Debian's format (with the
# licence), and Debian's changelog, compressed. `cmake --install` leaves them out, having LICENSE and
# CHANGELOG.md.
mailcode_compressed(packaging/changelog debian_changelog)
add_custom_target(debian-changelog ALL DEPENDS ${debian_changelog})
install(FILES packaging/copyright ${debian_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mailcode)
set(CPACK_PACKAGE_VENDOR "the mailcode authors")
set(CPACK_PACKAGE_CONTACT "mailcode authors <maintainers@mailcode.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make and check mail codes at the console")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
mailcode asks the numbers of a mail question by question, in Japanese, and
prints the mail's code: 17 double-byte characters in groups of 5, 7 and 5.
Batch runs read the answers from a file and write the same bytes on every
machine.
.
mailcode-decode checks codes and prints the fields of each valid one, and
mailcode-encode makes codes from field values, so that the two make a round
trip.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the programs themselves (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The build keeps its debug information; the packaged programs do not.
set(CPACK_STRIP_FILES ON)
# The staged directories follow the umask; the package's must be rwxr-xr-x all the same.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-permissions.cmake)
# One package of everything but the separate licence file.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
include(CPack)
