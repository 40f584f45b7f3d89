# Running what a Windows cross build makes on the Linux machine that builds it: through Wine, in a Wine
# prefix of the build's own (tools/wine-run). CTest then runs the Windows tests as it runs any others.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  return()  # one given by whoever configures
endif()
find_program(MAILCODE_WINE wine)
if(NOT MAILCODE_WINE)
  message(WARNING "wine not found: the Windows tests cannot run on this machine")
  return()
endif()
set(MAILCODE_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/wine-run ${MAILCODE_WINE_PREFIX})
# Every test run through Wine needs the fixture, whose clean-up stops the prefix's server and services
# once the last of them is done (tests/CMakeLists.txt).
set(MAILCODE_TEST_FIXTURE wine)
