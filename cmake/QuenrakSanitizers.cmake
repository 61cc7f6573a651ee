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

# The sanitizer builds optimise (-O1) only the layers every test spends its
# time in: the platform services, the shared utilities, the database, live
# lists, the task engine, start-up and the rows the mail kits share. The
# layers above them, the test service and the examples are compiled without
# optimisation: at -O1 the optimiser and code generation took two thirds of
# their compile time, and the tests that run their code barely slow down.
# `quenrak_layer_optimisation(<layer>)` sets the flags of the folder added
# next (a directory inherits them when it is added).
set(QUENRAK_SANITIZER_OPTIMISED_LAYERS
  platform/linux ZorvelSDK-Depends gem acd driver src/skeleton src/mail_common)
foreach(_lang C CXX)
  set(QUENRAK_FLAGS_O1_${_lang} "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
  string(REGEX REPLACE "(^| )-O1( |$)" " -O0 " QUENRAK_FLAGS_O0_${_lang} "${CMAKE_${_lang}_FLAGS_RELWITHDEBINFO}")
endforeach()
macro(quenrak_layer_optimisation _folder)
  if(NOT QUENRAK_SANITIZE STREQUAL "")
    foreach(_lang C CXX)
      if("${_folder}" IN_LIST QUENRAK_SANITIZER_OPTIMISED_LAYERS)
        set(CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "${QUENRAK_FLAGS_O1_${_lang}}")
      else()
        set(CMAKE_${_lang}_FLAGS_RELWITHDEBINFO "${QUENRAK_FLAGS_O0_${_lang}}")
      endif()
    endforeach()
  endif()
endmacro()

# The test programs' own files (the cases, their fixtures and worlds) are
# compiled without optimisation in the sanitizer builds: the code under test
# keeps -O1, and both sanitizers check unoptimised code at least as closely.
# Optimising the cases, with every GoogleTest and GoogleMock template they
# instantiate, took more than half the build's time.
#
# The test programs' own files also leave out UndefinedBehaviorSanitizer's
# checks in the AddressSanitizer build: the code under test keeps them, and
# in the cases' template-heavy code they cost a quarter of each file's
# compile time. AddressSanitizer stays on, so a case that misuses memory
# still fails.
set(QUENRAK_TEST_OPTIMISATION "")
if(NOT QUENRAK_SANITIZE STREQUAL "")
  set(QUENRAK_TEST_OPTIMISATION -O0)
endif()
if(QUENRAK_SANITIZE STREQUAL "address")
  list(APPEND QUENRAK_TEST_OPTIMISATION -fno-sanitize=undefined)
endif()
