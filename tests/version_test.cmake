# The version is written in project() alone; everything that shows it must say the same. Run by CTest:
#   cmake -DVERSION=<project version> -DSOURCE_DIR=<source tree> -DBINARY_DIR=<build tree> -P version_test.cmake
set(failures)
string(REPLACE "." "\\." v "${VERSION}")  # for the patterns

file(GLOB pages ${SOURCE_DIR}/man/*.1 ${SOURCE_DIR}/man/ja/*.1)
if(NOT pages)
  list(APPEND failures "no manual pages in man/")
endif()
foreach(page IN LISTS pages)
  file(STRINGS ${page} th REGEX "^\\.TH ")
  if(NOT th MATCHES "\"mailcode ${v}\"")
    list(APPEND failures "${page}: '${th}' does not name mailcode ${VERSION}")
  endif()
endforeach()

file(STRINGS ${SOURCE_DIR}/CHANGELOG.md entries REGEX "^## " ENCODING UTF-8)
# Changes not yet released gather under '## Unreleased' above the newest release.
list(GET entries 0 newest)
if(newest STREQUAL "## Unreleased")
  list(LENGTH entries count)
  if(count GREATER 1)
    list(GET entries 1 newest)
  endif()
endif()
if(NOT newest MATCHES "^## ${v} ")
  list(APPEND failures "CHANGELOG.md: the newest entry is '${newest}', not ${VERSION}")
endif()

file(STRINGS ${SOURCE_DIR}/packaging/changelog first LIMIT_COUNT 1)
if(NOT first MATCHES "^mailcode \\(${v}\\) ")
  list(APPEND failures "packaging/changelog: the newest entry is '${first}', not ${VERSION}")
endif()

file(STRINGS ${BINARY_DIR}/generated/version.h line REGEX "MAILCODE_VERSION =")
if(NOT line MATCHES "= \"${v}\"")
  list(APPEND failures "generated/version.h: '${line}' is not ${VERSION}")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
