# What `cmake --install` puts where: each program with its manual pages, in English and Japanese, and the
# documents. The tests,
# benchmarks and fuzz targets stay in the build tree.
include(GNUInstallDirs)

# Pages are installed compressed, as Debian lays them out and as man reads them. gzip -9n keeps no
# name or time stamp, so the same text always gives the same bytes. Without gzip they go in as written.
find_program(MAILCODE_GZIP gzip)
mark_as_advanced(MAILCODE_GZIP)

# Compresses `file` from the source tree into the same place in the build tree at build time, and
# sets `out` to the compressed file.
function(mailcode_compressed file out)
  set(copy ${PROJECT_BINARY_DIR}/${file})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${file} ${copy}
    COMMAND ${MAILCODE_GZIP} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/${file}
    COMMENT "Compressing ${file}"
    VERBATIM)
  set(${out} ${copy}.gz PARENT_SCOPE)
endfunction()

set(mailcode_pages)
foreach(program IN ITEMS mailcode mailcode-decode mailcode-encode)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(MAILCODE_GZIP)
    mailcode_compressed(man/${program}.1 page)
  else()
    set(page ${PROJECT_SOURCE_DIR}/man/${program}.1)
  endif()
  list(APPEND mailcode_pages ${page})
endforeach()
# The Japanese pages, from man/ja, go where man finds them for a Japanese locale.
set(mailcode_ja_pages)
foreach(program IN ITEMS mailcode mailcode-decode mailcode-encode)
  if(NOT TARGET ${program})
    continue()
  endif()
  if(MAILCODE_GZIP)
    mailcode_compressed(man/ja/${program}.1 page)
  else()
    set(page ${PROJECT_SOURCE_DIR}/man/ja/${program}.1)
  endif()
  list(APPEND mailcode_ja_pages ${page})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${mailcode_pages} ${mailcode_ja_pages})
install(FILES ${mailcode_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${mailcode_ja_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)

install(FILES README.md README.ja.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A component of its own, since the Debian package holds the licence in its copyright file instead.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
