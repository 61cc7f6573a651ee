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
  # The functions a session runs (sign-in, the list, reading, sending) go
  # first, together, in the order they first run: the rest of the text is
  # then mapped only where something runs it. The list is of names (made by
  # scripts/hot_functions/hot_functions.py); names it lacks or no longer
  # matches keep the link order. Empty: no order.
  set(QUENRAK_HOT_FUNCTIONS_FILE "${CMAKE_CURRENT_LIST_DIR}/quenrak_hot_functions.txt"
      CACHE FILEPATH "Functions the release link places first (lld)")
  if(QUENRAK_HOT_FUNCTIONS_FILE AND EXISTS "${QUENRAK_HOT_FUNCTIONS_FILE}" AND QUENRAK_LINKER_FLAG MATCHES "=lld$")
    add_link_options("LINKER:--symbol-ordering-file=${QUENRAK_HOT_FUNCTIONS_FILE}"
                     "LINKER:--no-warn-symbol-ordering")
  endif()
endif()
