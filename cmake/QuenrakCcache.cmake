# ccache with CCACHE_BASEDIR at the source root, so that a fresh clone in
# another folder still hits the cache of an earlier build.
find_program(QUENRAK_CCACHE ccache)
if(QUENRAK_CCACHE)
  set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${QUENRAK_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
