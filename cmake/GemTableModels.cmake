# gem_add_table_models(<target> DESCRIPTIONS <table.json>... [IMPORTS <targets>...])
#
# Makes the static library <target> from one description per table: the
# generator (tools/gen_table_model.py, Debian's Python 3 with Jinja2) writes
# each table's row classes and, for tables with a message, its .proto file,
# which protoc compiles. Everything is generated into the build tree, under
# <target>_generated/generated_src/, which is on the target's include path:
# a table "MailBody" is included as "mail_body.h", its message as
# "MailBody.pb.h". IMPORTS names other targets made by this function whose
# messages these tables use as records.
find_package(Protobuf REQUIRED)

set(GEM_TABLE_MODEL_PYTHON /usr/bin/python3 CACHE FILEPATH "Python 3 with Jinja2 for the table-model generator")

function(gem_add_table_models target)
  cmake_parse_arguments(GTM "" "" "DESCRIPTIONS;IMPORTS" ${ARGN})
  # Imported targets are visible only in the directory that found them.
  find_package(Protobuf REQUIRED)
  set(tools ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools)
  set(generator ${tools}/gen_table_model.py)
  set(templates
    ${tools}/table_model_templates/table_model.h.j2
    ${tools}/table_model_templates/table_model.cpp.j2
    ${tools}/table_model_templates/table_model.proto.j2)
  if(NOT GTM_DESCRIPTIONS)
    message(FATAL_ERROR "gem_add_table_models(${target}): no DESCRIPTIONS")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_generated/generated_src)
  file(MAKE_DIRECTORY ${out})

  set(proto_paths -I ${out})
  foreach(import IN LISTS GTM_IMPORTS)
    list(APPEND proto_paths -I $<TARGET_PROPERTY:${import},GEM_TABLE_MODEL_DIR>)
  endforeach()

  set(sources "")
  set(protos "")
  set(proto_tables "")
  foreach(description IN LISTS GTM_DESCRIPTIONS)
    get_filename_component(description ${description} ABSOLUTE)
    # Whether a table has a message is read here: a changed description
    # configures again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${description})
    file(READ ${description} text)
    string(JSON table GET "${text}" table)
    string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" snake "${table}")
    string(TOLOWER "${snake}" snake)
    # A message exists for tables with BLOB columns (other than JSON list
    # columns) or that ask for one.
    set(has_message FALSE)
    string(JSON forced ERROR_VARIABLE no_flag GET "${text}" message)
    if(NOT no_flag AND forced)
      set(has_message TRUE)
    endif()
    string(JSON column_count LENGTH "${text}" columns)
    if(column_count GREATER 0)
      math(EXPR last "${column_count} - 1")
      foreach(i RANGE ${last})
        string(JSON sql_type GET "${text}" columns ${i} type)
        # A JSON list column ("json": true) is text, not a message field.
        string(JSON json_text ERROR_VARIABLE no_json GET "${text}" columns ${i} json)
        if(sql_type STREQUAL "BLOB" AND (no_json OR NOT json_text))
          set(has_message TRUE)
        endif()
      endforeach()
    endif()

    set(outputs ${out}/${snake}.h ${out}/${snake}.cpp)
    if(has_message)
      list(APPEND outputs ${out}/${table}.proto)
      list(APPEND protos ${out}/${table}.proto)
      list(APPEND proto_tables ${table})
    endif()
    add_custom_command(
      OUTPUT ${outputs}
      COMMAND ${GEM_TABLE_MODEL_PYTHON} ${generator} --description ${description} --out-dir ${out}
      DEPENDS ${description} ${generator} ${templates}
      COMMENT "Generating table model ${table}"
      VERBATIM)
    list(APPEND sources ${out}/${snake}.h ${out}/${snake}.cpp)
  endforeach()

  foreach(table IN LISTS proto_tables)
    # Every message of the target may import the others.
    add_custom_command(
      OUTPUT ${out}/${table}.pb.h ${out}/${table}.pb.cc
      COMMAND protobuf::protoc --cpp_out=${out} ${proto_paths} -I ${Protobuf_INCLUDE_DIRS} ${out}/${table}.proto
      DEPENDS ${protos} protobuf::protoc
      COMMENT "Compiling ${table}.proto"
      VERBATIM)
    list(APPEND sources ${out}/${table}.pb.h ${out}/${table}.pb.cc)
    # protoc gives every file's descriptor tables the same names.
    set_source_files_properties(${out}/${table}.pb.cc PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()

  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${out})
  target_link_libraries(${target} PUBLIC gem protobuf::libprotobuf ${GTM_IMPORTS})
  set_target_properties(${target} PROPERTIES GEM_TABLE_MODEL_DIR ${out})
  if(COMMAND quenrak_precompile_headers)
    quenrak_precompile_headers(${target} ${QUENRAK_PCH_PROTOBUF_HEADERS})
  endif()
  if(GTM_IMPORTS)
    add_dependencies(${target} ${GTM_IMPORTS})
  endif()
endfunction()
