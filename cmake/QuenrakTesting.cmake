find_package(GTest REQUIRED)
include(GoogleTest)

# Every test program labelled "concurrency"; the ThreadSanitizer build makes
# only these.
add_custom_target(concurrency_tests)

# quenrak_add_tests(LIBS <targets...>)
# Every *_test.cpp in the calling folder and below becomes one test program
# and one CTest entry. The label follows the file name: *_concurrency_test.cpp ->
# concurrency, *_integration_test.cpp -> integration, *_ui_test.cpp -> ui,
# anything else -> unit.
function(quenrak_add_tests)
  cmake_parse_arguments(QT "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(_src IN LISTS _sources)
    get_filename_component(_name ${_src} NAME_WE)
    get_filename_component(_dir ${_src} DIRECTORY)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR}/tests ${_dir})
    string(REGEX REPLACE "[/-]" "_" _prefix "${_rel}")
    set(_target "${_prefix}_${_name}")
    add_executable(${_target} ${_src})
    target_link_libraries(${_target} PRIVATE ${QT_LIBS} quenrak_test_support GTest::gmock)
    if(_name MATCHES "_concurrency_test$")
      set(_label concurrency)
      add_dependencies(concurrency_tests ${_target})
    elseif(_name MATCHES "_integration_test$")
      set(_label integration)
    elseif(_name MATCHES "_ui_test$")
      set(_label ui)
    else()
      set(_label unit)
    endif()
    add_test(NAME ${_target} COMMAND ${_target})
    set_tests_properties(${_target} PROPERTIES LABELS ${_label} TIMEOUT 600)
  endforeach()
endfunction()
