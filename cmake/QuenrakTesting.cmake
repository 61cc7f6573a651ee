find_package(GTest REQUIRED)

# Every test program labelled "concurrency"; the ThreadSanitizer build makes
# only these.
add_custom_target(concurrency_tests)

# The headers every test program parses (GoogleTest, GoogleMock and the
# standard library parts the tests use), precompiled once per build folder
# and shared by all test programs. The precompiled header belongs to a tiny
# program of its own because a header precompiled for a library (-fPIC)
# cannot serve a program (-fPIE).
set(QUENRAK_TEST_PCH_HEADERS
  <gtest/gtest.h>
  <gmock/gmock.h>
  ${QUENRAK_PCH_STD_HEADERS}
  <filesystem>
  <fstream>
  <future>
  <random>
)
if(NOT QUENRAK_UNITY)
  set(_quenrak_test_pch_main ${CMAKE_BINARY_DIR}/quenrak_test_pch_main.cpp)
  file(CONFIGURE OUTPUT ${_quenrak_test_pch_main} CONTENT "int main() { return 0; }\n")
  add_executable(quenrak_test_pch ${_quenrak_test_pch_main})
  target_link_libraries(quenrak_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(quenrak_test_pch PRIVATE ${QUENRAK_TEST_PCH_HEADERS})
endif()

# quenrak_add_tests(LIBS <targets...>)
# The *_test.cpp files in the calling folder and below make two test
# programs: <folder>_concurrency_tests of the *_concurrency_test.cpp files,
# which the ThreadSanitizer build makes and runs again, and <folder>_tests of
# all the others (e.g. driver_rpc_tests). Each file keeps a label from its
# name: *_concurrency_test.cpp -> concurrency, *_integration_test.cpp ->
# integration, *_ui_test.cpp -> ui, anything else -> unit. Each file stays
# one CTest entry, named after its folder and file (e.g.
# driver_rpc_rpc_settings_test), whose cases run in a process of their own:
# no test sees what another file's tests left in the process. Few, large
# programs build much faster than many small ones: every unity batch of
# test files parses and instantiates the same GoogleTest, JSON and test
# service code again, and every program links the libraries again.
# The programs of the calling folder are in QUENRAK_TEST_TARGETS afterwards.
# CONCURRENCY_LIBS <targets...> links the concurrency program with these
# instead of LIBS, where its tests need less than the folder's others: the
# ThreadSanitizer build then compiles only what they need.
# PROCESSORS <n> makes each of the folder's tests count as n of ctest's jobs
# (tests that drive the web engine's processes), so that a run with more
# jobs than cores never stacks many of them on one core.
# A test that reads files of the source tree or the build includes
# "quenrak_test_paths.h" (QUENRAK_SOURCE_DIR, QUENRAK_CATALOGUE_DIR).
function(quenrak_add_tests)
  cmake_parse_arguments(QT "" "PROCESSORS" "LIBS;CONCURRENCY_LIBS" ${ARGN})
  if(NOT QT_CONCURRENCY_LIBS)
    set(QT_CONCURRENCY_LIBS ${QT_LIBS})
  endif()
  if(NOT QT_PROCESSORS)
    set(QT_PROCESSORS 1)
  endif()
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  # A subfolder with a CMakeLists.txt of its own (other libraries to link)
  # owns the tests below it: it is added here and its files skipped.
  file(GLOB_RECURSE _lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  set(_owned_dirs "")
  foreach(_list IN LISTS _lists)
    get_filename_component(_dir ${_list} DIRECTORY)
    list(APPEND _owned_dirs ${_dir})
  endforeach()
  foreach(_dir IN LISTS _owned_dirs)
    list(FILTER _sources EXCLUDE REGEX "^${_dir}/")
    # Only the outermost owned folders are added; deeper ones add themselves.
    set(_nested FALSE)
    foreach(_other IN LISTS _owned_dirs)
      if(NOT _other STREQUAL _dir AND _dir MATCHES "^${_other}/")
        set(_nested TRUE)
      endif()
    endforeach()
    if(NOT _nested)
      add_subdirectory(${_dir})
    endif()
  endforeach()

  set(_program_sources_tests "")
  set(_program_sources_concurrency_tests "")
  foreach(_src IN LISTS _sources)
    get_filename_component(_name ${_src} NAME_WE)
    if(_name MATCHES "_concurrency_test$")
      list(APPEND _program_sources_concurrency_tests ${_src})
    else()
      list(APPEND _program_sources_tests ${_src})
    endif()
  endforeach()

  file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "[/-]" "_" _prefix "${_rel}")
  set(_targets "")
  foreach(_program tests concurrency_tests)
    if(NOT _program_sources_${_program})
      continue()
    endif()
    set(_target "${_prefix}_${_program}")
    add_executable(${_target} ${_program_sources_${_program}})
    if(_program STREQUAL "concurrency_tests")
      target_link_libraries(${_target} PRIVATE ${QT_CONCURRENCY_LIBS})
      add_dependencies(concurrency_tests ${_target})
    else()
      target_link_libraries(${_target} PRIVATE ${QT_LIBS})
    endif()
    target_link_libraries(${_target} PRIVATE quenrak_test_support GTest::gmock)
    target_compile_options(${_target} PRIVATE ${QUENRAK_TEST_OPTIMISATION})
    if(NOT QUENRAK_UNITY)
      target_precompile_headers(${_target} REUSE_FROM quenrak_test_pch)
    endif()
    # Each file's cases run as one CTest entry, in a process of their own,
    # named and labelled after the file.
    foreach(_src IN LISTS _program_sources_${_program})
      get_filename_component(_name ${_src} NAME_WE)
      if(_name MATCHES "_concurrency_test$")
        set(_label concurrency)
      elseif(_name MATCHES "_integration_test$")
        set(_label integration)
      elseif(_name MATCHES "_ui_test$")
        set(_label ui)
      else()
        set(_label unit)
      endif()
      get_filename_component(_dir ${_src} DIRECTORY)
      file(RELATIVE_PATH _dir_rel ${CMAKE_SOURCE_DIR}/tests ${_dir})
      string(REGEX REPLACE "[/-]" "_" _file_prefix "${_dir_rel}")
      file(RELATIVE_PATH _src_rel ${CMAKE_SOURCE_DIR} ${_src})
      add_test(NAME ${_file_prefix}_${_name} COMMAND ${_target} --quenrak_test_file=${_src_rel})
      set_tests_properties(${_file_prefix}_${_name} PROPERTIES LABELS ${_label} TIMEOUT 600 PROCESSORS ${QT_PROCESSORS})
    endforeach()
    list(APPEND _targets ${_target})
  endforeach()
  set(QUENRAK_TEST_TARGETS ${_targets} PARENT_SCOPE)
endfunction()
