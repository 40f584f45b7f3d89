# What `cmake --install` and CPack put together for Windows: the programs, with README.txt (a short
# note on running them, in Japanese and English), LICENSE.txt, README.md, README.ja.md and CHANGELOG.md
# beside them in one folder, as a Windows user unpacks and runs them. The .exe files need nothing else.
# The manual pages stay out; the READMEs say what they say.
#   cpack --preset windows, or cpack -G ZIP in build-windows: build-windows/mailcode-<version>-win64.zip
foreach(program IN ITEMS mailcode mailcode-decode mailcode-encode)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
  endif()
endforeach()

# The .txt files are what a double click opens, in Notepad: they get CR LF line ends here, at build time,
# from the tree's LF sources. mailcode_crlf writes `source` from the tree as `name` with CR LF line ends
# (and a byte order mark when `bom` is ON, for a text that is not ASCII) and adds it to windows_texts.
set(windows_texts)
macro(mailcode_crlf source name bom)
  set(crlf_out ${PROJECT_BINARY_DIR}/windows-texts/${name})
  add_custom_command(OUTPUT ${crlf_out}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/${source} -DOUT=${crlf_out} -DBOM=${bom}
            -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    COMMENT "Writing ${name} with CR LF line ends"
    VERBATIM)
  list(APPEND windows_texts ${crlf_out})
endmacro()
mailcode_crlf(packaging/windows-readme.txt README.txt ON)
mailcode_crlf(LICENSE LICENSE.txt OFF)
add_custom_target(windows-texts ALL DEPENDS ${windows_texts})
install(FILES ${windows_texts} README.md README.ja.md CHANGELOG.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME mailcode)
set(CPACK_PACKAGE_VENDOR "the mailcode authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make and check mail codes at the console")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
# The build keeps its debug information; the packaged programs do not.
set(CPACK_STRIP_FILES ON)
include(CPack)
