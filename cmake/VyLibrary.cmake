# vy_add_library: the one way a deliverable's library is declared.
#
#   vy_add_library(<name> [SHARED|MODULE|STATIC]
#                  SOURCES <file>...               explicit list, no globs
#                  [PUBLIC_DEPS <target>...] [PRIVATE_DEPS <target>...]
#                  [EXPORT_MACRO <MACRO>]          default <NAME>_API
#                  [EXPORT_HEADER <File.h>]        default <name>Export.h
#                  [INCLUDE_DIR <dir>]             default include
#                  [EXPORT_EXTRA <text>])          appended to the export header
#
# Shared libraries and modules build with hidden visibility: what a header
# marks with the export macro is the library's surface, everything else stays
# inside. The export header is generated into the build tree and found through
# the library's public include path. src/ is a private include path.
include(GenerateExportHeader)

function(vy_add_library name)
  cmake_parse_arguments(ARG "SHARED;MODULE;STATIC" "EXPORT_MACRO;EXPORT_HEADER;INCLUDE_DIR;EXPORT_EXTRA"
                        "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  set(kind SHARED)
  if(ARG_MODULE)
    set(kind MODULE)
  elseif(ARG_STATIC)
    set(kind STATIC)
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "vy_add_library(${name}): no SOURCES")
  endif()
  string(TOUPPER "${name}" upper)
  if(NOT ARG_EXPORT_MACRO)
    set(ARG_EXPORT_MACRO ${upper}_API)
  endif()
  if(NOT ARG_EXPORT_HEADER)
    set(ARG_EXPORT_HEADER ${name}Export.h)
  endif()
  if(NOT ARG_INCLUDE_DIR)
    set(ARG_INCLUDE_DIR include)
  endif()

  add_library(${name} ${kind} ${ARG_SOURCES})
  # A library other deliverables' tests may name in TEST_DEPS (a module is
  # loaded, never linked).
  if(NOT kind STREQUAL "MODULE")
    set_target_properties(${name} PROPERTIES VY_PUBLIC_LIBRARY TRUE)
  endif()
  set(export_dir ${CMAKE_CURRENT_BINARY_DIR}/export)
  set(extra_content "${ARG_EXPORT_EXTRA}")
  generate_export_header(${name}
    EXPORT_MACRO_NAME ${ARG_EXPORT_MACRO}
    EXPORT_FILE_NAME ${export_dir}/${ARG_EXPORT_HEADER}
    CUSTOM_CONTENT_FROM_VARIABLE extra_content)
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_INCLUDE_DIR} ${export_dir}
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  if(NOT kind STREQUAL "STATIC")
    set_target_properties(${name} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      C_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
  else()
    target_compile_definitions(${name} PUBLIC ${upper}_STATIC_DEFINE)
  endif()
  if(ARG_PUBLIC_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()
