# What `cmake --install` and CPack put together for Windows: the programs, with README.md, LICENSE and
# CHANGELOG.md beside them in one folder, as a Windows user unpacks and runs them. The .exe files need
# nothing else. The manual pages stay out; the README says what they say.
#   cpack --preset windows, or cpack -G ZIP in build-windows: build-windows/mailcode-<version>-win64.zip
foreach(program IN ITEMS mailcode mailcode-decode mailcode-encode)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()
install(FILES README.md LICENSE CHANGELOG.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME mailcode)
set(CPACK_PACKAGE_VENDOR "the mailcode authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make and check mail codes at the console")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
# The build keeps its debug information; the packaged programs do not.
set(CPACK_STRIP_FILES ON)
include(CPack)
