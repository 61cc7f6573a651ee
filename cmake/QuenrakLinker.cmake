# Links with mold or lld when Debian's package of one is installed: either
# links the big test programs many times faster than the default linker.
# QUENRAK_LINKER names one (mold, lld, bfd, gold) or, empty, picks the first
# of mold and lld that works.
include(CheckLinkerFlag)
set(QUENRAK_LINKER "" CACHE STRING "Linker for -fuse-ld= (empty: mold or lld when installed)")
set(_quenrak_linkers ${QUENRAK_LINKER})
if(NOT _quenrak_linkers)
  set(_quenrak_linkers mold lld)
endif()
foreach(_linker IN LISTS _quenrak_linkers)
  string(MAKE_C_IDENTIFIER "QUENRAK_HAVE_LD_${_linker}" _var)
  check_linker_flag(CXX "-fuse-ld=${_linker}" ${_var})
  if(${_var})
    add_link_options("-fuse-ld=${_linker}")
    set(QUENRAK_LINKER_FLAG "-fuse-ld=${_linker}")
    message(STATUS "Linker: ${_linker}")
    break()
  endif()
endforeach()
