# ccache with CCACHE_BASEDIR at the source root, so that a fresh clone in
# another folder still hits the cache of an earlier build. The sloppiness
# lets ccache cache the compiles that use a precompiled header: the header
# is rebuilt moments before them, and its macros are hashed with it.
# QUENRAK_ROOT, when set, is the source root of a project below it.
find_program(QUENRAK_CCACHE ccache)
if(NOT QUENRAK_ROOT)
  set(QUENRAK_ROOT ${CMAKE_SOURCE_DIR})
endif()
if(QUENRAK_CCACHE)
  set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${QUENRAK_ROOT} CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${QUENRAK_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

# clang writes the time it made a precompiled header into it, and checks it
# against the header's own time when the header is used; without the stamp
# ccache can serve both from the cache.
if(QUENRAK_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()

# __FILE__ (in protobuf's generated headers, GoogleTest's cases, our debug
# checks) names a file from the source root, not by its absolute path, so
# that the preprocessed text of a file is the same in every clone and the
# cache serves it to a clone in another folder.
add_compile_options(-fmacro-prefix-map=${QUENRAK_ROOT}/=)
