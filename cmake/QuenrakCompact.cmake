# Release builds put each function and object in its own section so that
# the linker can drop what nothing reaches and fold functions whose code is
# identical (template instances above all). The program's file pages are
# mapped in 64 KiB windows around each page it runs, so a smaller text is
# less resident memory, not only a smaller file. The sanitizer builds keep
# their flags (and their objects in the compiler cache).
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND QUENRAK_SANITIZE STREQUAL "")
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options("LINKER:--gc-sections")
  # Both of the fast linkers fold; the default one does not.
  if(QUENRAK_LINKER_FLAG MATCHES "=(lld|mold)$")
    add_link_options("LINKER:--icf=all")
  endif()
endif()

# The program's functions are laid out in the order a session first runs
# them (cmake/quenrak.order, written by scripts/layout.sh), so that the code
# a session runs lies on few of those windows: the rest of the text is never
# mapped. Functions the order does not name follow, as they would without it.
function(quenrak_lay_out target)
  set(_order ${PROJECT_SOURCE_DIR}/cmake/quenrak.order)
  if(CMAKE_BUILD_TYPE STREQUAL "Release" AND QUENRAK_SANITIZE STREQUAL "" AND
     QUENRAK_LINKER_FLAG MATCHES "=lld$" AND EXISTS ${_order})
    target_link_options(${target} PRIVATE "LINKER:--symbol-ordering-file=${_order}"
                        "LINKER:--no-warn-symbol-ordering")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_order})
  endif()
endfunction()
