# Shared build helpers.

# nm_common_headers(target [TEST]): every source of the target sees Qt's Core, Gui and Widgets and
# the common standard headers (tests also GoogleTest and its printers of Qt values). A forced
# include rather than a precompiled header: with unity builds it is read once a batch, and a
# precompiled header of Qt's widget modules costs more to make and to load than it saves.
# The target's moc collection (usually empty: sources include their own moc files) skips them:
# each costs a compile of all of Qt's widget headers for nothing.
function(nm_common_headers target)
  target_compile_options(${target} PRIVATE "SHELL:-include ${NM_ROOT}/cmake/pch.h")
  if(ARGN STREQUAL "TEST")
    target_compile_options(${target} PRIVATE "SHELL:-include ${NM_ROOT}/cmake/pch-test.h")
  endif()
  get_target_property(bin ${target} BINARY_DIR)
  set_source_files_properties("${bin}/${target}_autogen/mocs_compilation.cpp"
    TARGET_DIRECTORY ${target} PROPERTIES COMPILE_DEFINITIONS NM_NO_COMMON_HEADERS)
endfunction()

# nm_plain_targets(target...): targets made for a library that hold no Qt objects of their own
# (compiled resource files) need neither moc nor the common headers.
function(nm_plain_targets)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    target_compile_definitions(${target} PRIVATE NM_NO_COMMON_HEADERS)
  endforeach()
endfunction()

# nm_add_library(name SOURCES ... DEPS ...): one static library per source folder.
function(nm_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  nm_common_headers(${name})
endfunction()

# nm_add_test(name SOURCES ... DEPS ... [PARTS part filter ...]): one GoogleTest program, run by
# ctest. Each PARTS pair runs the tests its GoogleTest filter names as a ctest test of its own,
# name_part, and the program's own test runs the rest, so that ctest spreads a long program over
# the cores and each part keeps within its timeout.
function(nm_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;PARTS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE nm_testsupport ${A_DEPS})
  nm_common_headers(${name} TEST)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  set(tests ${name})
  set(rest "")
  while(A_PARTS)
    list(POP_FRONT A_PARTS part filter)
    list(APPEND tests ${name}_${part})
    set(filter_${name}_${part} "${filter}")
    string(APPEND rest ":${filter}")
  endwhile()
  foreach(test IN LISTS tests)
    if(test STREQUAL name)
      set(args "")
      if(rest)
        string(SUBSTRING "${rest}" 1 -1 rest)
        set(args "--gtest_filter=-${rest}")
      endif()
    else()
      set(args "--gtest_filter=${filter_${test}}")
    endif()
    add_test(NAME ${test} COMMAND ${NM_ROOT}/tests/support/run-test $<TARGET_FILE:${name}> ${args})
    foreach(cost IN LISTS NM_TEST_COSTS)
      if(cost MATCHES "^${test}=([0-9]+)$")
        set_tests_properties(${test} PROPERTIES COST ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set_tests_properties(${test} PROPERTIES TIMEOUT ${A_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;NM_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
  endforeach()
endfunction()

# nm_add_folder_library(name DEPS ...): a library of every source file in this folder
# (subfolders included), so that adding a file needs no edit here.
function(nm_add_folder_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # An empty folder still gives a target others can link.
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  nm_add_library(${name} SOURCES ${sources} DEPS ${A_DEPS})
endfunction()

# nm_add_folder_test(name DEPS ...): one test program of every *.cpp in this folder.
function(nm_add_folder_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "DEPS;PARTS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    nm_add_test(${name} SOURCES ${sources} DEPS ${A_DEPS} TIMEOUT ${A_TIMEOUT} PARTS ${A_PARTS})
  endif()
endfunction()
