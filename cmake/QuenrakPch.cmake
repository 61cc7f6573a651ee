# Precompiled headers: the standard library and third-party headers a
# target's files parse again and again are compiled once per target. Only
# headers that never change with the sources go in, so that touching one of
# the project's headers rebuilds just the files that include it.
#
# quenrak_precompile_headers(<target> [<header>...]) precompiles the common
# standard headers and the given ones for <target>.
set(QUENRAK_PCH_STD_HEADERS
  <algorithm>
  <atomic>
  <chrono>
  <condition_variable>
  <cstdint>
  <cstring>
  <deque>
  <functional>
  <map>
  <memory>
  <mutex>
  <optional>
  <set>
  <sstream>
  <string>
  <string_view>
  <thread>
  <unordered_map>
  <unordered_set>
  <utility>
  <vector>
)

# What the generated messages (*.pb.h) include.
set(QUENRAK_PCH_PROTOBUF_HEADERS
  <google/protobuf/arena.h>
  <google/protobuf/arenastring.h>
  <google/protobuf/extension_set.h>
  <google/protobuf/generated_message_reflection.h>
  <google/protobuf/generated_message_util.h>
  <google/protobuf/io/coded_stream.h>
  <google/protobuf/message.h>
  <google/protobuf/metadata_lite.h>
  <google/protobuf/repeated_field.h>
  <google/protobuf/unknown_field_set.h>
)

# Under unity builds (QUENRAK_UNITY) a batch parses these headers once, and
# no header is precompiled: a precompiled header names the folder it was made
# in, so objects compiled with one could never be served from the compiler
# cache to a build in another folder.
function(quenrak_precompile_headers target)
  if(QUENRAK_UNITY)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${QUENRAK_PCH_STD_HEADERS} ${ARGN})
endfunction()
