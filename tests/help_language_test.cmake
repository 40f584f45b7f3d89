# The language of each program's help and option errors under the locale variables that a shell may
# set, with the built programs. Run by CTest:
#   cmake -DPROGRAMS=<mailcode;mailcode-decode;mailcode-encode, as paths> -P help_language_test.cmake
set(failures)
set(variables LANGUAGE LC_ALL LC_MESSAGES LANG)
# Each case: the variables set (the others unset), separated by commas, then the language.
set(cases
  "LANG=ja_JP.UTF-8:ja"
  "LC_ALL=C:en"
  "LC_ALL=C,LANG=ja_JP.UTF-8:en"
  "LC_ALL=ja_JP.UTF-8,LANG=C:ja"
  "LC_MESSAGES=ja_JP.UTF-8,LANG=en_US.UTF-8:ja"
  "LC_ALL=en_US.UTF-8,LC_MESSAGES=ja_JP.UTF-8:en"
  "LANG=ja_JP.eucJP:ja"
  "LANGUAGE=ja,LANG=en_US.UTF-8:ja"
  "LANGUAGE=en:ja,LANG=ja_JP.UTF-8:en"
  "LANGUAGE=ja,LC_ALL=C:en"
  "LANGUAGE=ja,LANG=POSIX:en"
  "LANGUAGE=ja:en"
  ":en")
foreach(case IN LISTS cases)
  string(REGEX MATCH "^(.*):(ja|en)$" _ "${case}")
  set(settings "${CMAKE_MATCH_1}")
  set(language "${CMAKE_MATCH_2}")
  foreach(variable IN LISTS variables)
    unset(ENV{${variable}})
  endforeach()
  string(REPLACE "," ";" settings_list "${settings}")
  foreach(setting IN LISTS settings_list)
    string(REGEX MATCH "^([A-Z_]+)=(.*)$" _ "${setting}")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  endforeach()
  foreach(program IN LISTS PROGRAMS)
    get_filename_component(name ${program} NAME_WE)
    if(language STREQUAL "ja")
      set(usage "使い方: ${name} ")
      set(mistake "${name}: 知らないオプションです:「--bogus」\n使い方は '${name} --help' で表示されます。\n")
    else()
      set(usage "Usage: ${name} ")
      set(mistake "${name}: unknown option '--bogus'\nTry '${name} --help'.\n")
    endif()
    execute_process(COMMAND ${program} --encoding=utf-8 --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
    string(FIND "${help}" "${usage}" at)
    if(NOT status EQUAL 0 OR NOT at EQUAL 0)
      string(REGEX REPLACE "\n.*" "" first "${help}")
      list(APPEND failures "${settings}: ${name} --help (status ${status}) begins '${first}', not '${usage}'")
    endif()
    execute_process(COMMAND ${program} --encoding=utf-8 --bogus RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 2 OR NOT error STREQUAL mistake)
      list(APPEND failures "${settings}: ${name} --bogus (status ${status}) says '${error}'")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
