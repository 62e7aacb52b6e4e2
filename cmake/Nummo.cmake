# Shared build helpers.

# nm_common_headers(target [TEST]): every source of the target sees Qt's Core, Gui and Widgets and
# the common standard headers (tests also GoogleTest and its printers of Qt values). A forced
# include rather than a precompiled header: with unity builds it is read once a batch, and a
# precompiled header of Qt's widget modules costs more to make and to load than it saves.
function(nm_common_headers target)
  target_compile_options(${target} PRIVATE "SHELL:-include ${NM_ROOT}/cmake/pch.h")
  if(ARGN STREQUAL "TEST")
    target_compile_options(${target} PRIVATE "SHELL:-include gtest/gtest.h"
      "SHELL:-include ${NM_ROOT}/tests/support/QtPrinters.h")
  endif()
endfunction()

# nm_add_library(name SOURCES ... DEPS ...): one static library per source folder.
function(nm_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  nm_common_headers(${name})
endfunction()

# nm_add_test(name SOURCES ... DEPS ...): one GoogleTest program, run by ctest.
function(nm_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE nm_testsupport ${A_DEPS})
  nm_common_headers(${name} TEST)
  add_test(NAME ${name} COMMAND ${NM_ROOT}/tests/support/run-test $<TARGET_FILE:${name}>)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;NM_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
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
  cmake_parse_arguments(A "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    nm_add_test(${name} SOURCES ${sources} DEPS ${A_DEPS} TIMEOUT ${A_TIMEOUT})
  endif()
endfunction()
