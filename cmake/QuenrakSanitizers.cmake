if(QUENRAK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QUENRAK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QUENRAK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QUENRAK_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Test builds keep their debug checks (assertions, ZORVEL_DCHECK): the
# sanitizer configurations are optimised but never define NDEBUG. Release
# builds compile the checks out.
#
# The sanitizer builds optimise with -O1, the level both sanitizers are
# documented for, and keep line tables only (-g1): the file and line of
# every frame of a sanitizer's report, without the variable and type
# descriptions only a debugger reads. Together these halve the compile
# time of the test builds.
if(NOT QUENRAK_SANITIZE STREQUAL "")
  foreach(_lang C CXX)
    foreach(_config RELWITHDEBINFO RELEASE)
      string(REGEX REPLACE "(^| )[-/]DNDEBUG( |$)" " " CMAKE_${_lang}_FLAGS_${_config} "${CMAKE_${_lang}_FLAGS_${_config}}")
    endforeach()
    string(REGEX REPLACE "(^| )-O2( |$)" " -O1 " CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
    string(REGEX REPLACE "(^| )-g( |$)" " -g1 " CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()

# The test programs' own files (the cases, their fixtures and worlds) are
# compiled without optimisation in the sanitizer builds: the code under test
# keeps -O1, and both sanitizers check unoptimised code at least as closely.
# Optimising the cases, with every GoogleTest and GoogleMock template they
# instantiate, took more than half the build's time.
set(QUENRAK_TEST_OPTIMISATION "")
if(NOT QUENRAK_SANITIZE STREQUAL "")
  set(QUENRAK_TEST_OPTIMISATION -O0)
endif()
