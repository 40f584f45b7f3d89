# The JSON library that --json reads and writes with: nlohmann-json, Debian's nlohmann-json3-dev. It is
# header-only, so the one package serves every target, the Windows cross build too; but its CMake files
# put the build machine's /usr/include before a cross compiler's own headers, so a cross build gets a
# copy of the library's headers alone, in the build folder, under the same target name.
if(CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3 REQUIRED NO_CMAKE_FIND_ROOT_PATH PATHS /usr/share/cmake /usr/lib/cmake)
  get_target_property(json_includes nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
  find_path(MAILCODE_JSON_INCLUDE nlohmann/json.hpp PATHS ${json_includes} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT MAILCODE_JSON_INCLUDE)
    message(FATAL_ERROR "nlohmann/json.hpp is not in ${json_includes}")
  endif()
  set(json_copy ${PROJECT_BINARY_DIR}/json-include)
  file(COPY ${MAILCODE_JSON_INCLUDE}/nlohmann DESTINATION ${json_copy})
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${json_copy})
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()
message(STATUS "JSON: nlohmann-json ${nlohmann_json_VERSION}")
