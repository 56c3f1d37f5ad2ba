# The tests of a cross-built Windows program, run under Wine: the unit
# tests that need no Unix terminal, every dialogue case, and the command
# line against the dialogue. (Pseudo-terminals, signals, ulimit and
# valgrind are Unix matters, tested by the Linux build.)

# GoogleTest from its sources (Debian's googletest package), built with
# the cross-compiler.
find_path(GOOGLETEST_SOURCES CMakeLists.txt PATHS /usr/src/googletest NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
target_compile_options(gtest PRIVATE -w)
target_compile_options(gtest_main PRIVATE -w)

add_executable(unit_tests valueio_print_test.cpp valueio_prompt_test.cpp exact_test.cpp
  geometry_test.cpp dished_test.cpp heads_test.cpp stick_test.cpp table_test.cpp dialogue_test.cpp chart_test.cpp)
# The fill functions themselves are the geometry library's own; the tests
# reach them by its folder.
target_include_directories(unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/geometry)
target_compile_definitions(unit_tests PRIVATE _USE_MATH_DEFINES)
target_link_libraries(unit_tests PRIVATE dialogue call calibration geometry valueio json_headers gtest_main warnings)
target_compile_definitions(unit_tests PRIVATE EXACT_CASES="Z:${CMAKE_CURRENT_SOURCE_DIR}/exact_cases.json")
add_test(NAME unit_tests COMMAND unit_tests)

file(GLOB cases ${CMAKE_CURRENT_SOURCE_DIR}/e2e/cases/*.in)
foreach(c ${cases})
  get_filename_component(name ${c} NAME_WE)
  string(REGEX REPLACE "\\.in$" "" base ${c})
  add_test(NAME dialogue_${name}
           COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                   -DPROGRAM=$<TARGET_FILE:dipstick> -DCASE=${base}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/dialogue_case.cmake)
endforeach()

add_test(NAME command_line
         COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                 -DPROGRAM=$<TARGET_FILE:dipstick> -DVERSION=${PROJECT_VERSION}
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/command_line.cmake)

# The C library as a Windows program uses it: a C program linked against
# the DLL's import library, run with the DLL beside it.
enable_language(C)
add_executable(gauge library/gauge.c)
target_link_libraries(gauge PRIVATE dipstick_shared)
add_custom_command(TARGET gauge POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:dipstick_shared> $<TARGET_FILE_DIR:gauge>)
add_test(NAME library
         COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DPROGRAM=$<TARGET_FILE:gauge>
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/library.cmake)

# Wine's own diagnostics would fill the tests' output.
get_property(tests DIRECTORY PROPERTY TESTS)
set_tests_properties(${tests} PROPERTIES ENVIRONMENT WINEDEBUG=-all)

# One Wine server for all of them.
find_program(WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine)
if(WINESERVER)
  get_property(tests DIRECTORY PROPERTY TESTS)
  set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine)
  foreach(action start stop)
    add_test(NAME wine_server_${action}
             COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                     -DWINESERVER=${WINESERVER} -DACTION=${action}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_server.cmake)
    set_tests_properties(wine_server_${action} PROPERTIES ENVIRONMENT WINEDEBUG=-all)
  endforeach()
  set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)
endif()
