# Resource sources (records/*.vr, resources/<area>/*.vr) become C++ in
# build/generated: one header and one source for each, plus the texts of the
# data dictionary. velto-rc runs when a source or the compiler changes, and
# rewrites only files whose text changed, so an unchanged build runs nothing.
function(velto_resources layer)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/records/*.vr ${CMAKE_SOURCE_DIR}/resources/*/*.vr)
  file(GLOB pictures CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*/*.bmp) # read by the sources
  set(out ${CMAKE_BINARY_DIR}/generated)
  set(stamp ${out}/velto-rc.stamp)
  set(generated ${out}/resources/texts.cpp ${out}/resources/program_resources.cpp ${out}/records/archive_catalog.cpp)
  set(byproducts ${out}/resources/texts.h ${out}/resources/texts.cpp
    ${out}/resources/program_resources.h ${out}/resources/program_resources.cpp
    ${out}/records/archive_catalog.cpp ${out}/resources/archive_windows.h)
  foreach(source ${sources})
    file(RELATIVE_PATH unit ${CMAKE_SOURCE_DIR} ${source})
    string(REGEX REPLACE "\\.vr$" "" unit ${unit})
    list(APPEND generated ${out}/${unit}.cpp)
    list(APPEND byproducts ${out}/${unit}.h ${out}/${unit}.cpp)
  endforeach()
  # The data dictionary goes beside the program, as an installation keeps it.
  set(dictionary ${CMAKE_BINARY_DIR}/share/velto/VeltoDic.tdic)
  list(APPEND byproducts ${dictionary})
  add_custom_command(OUTPUT ${stamp} BYPRODUCTS ${byproducts}
    COMMAND velto-rc --out ${out} --root ${CMAKE_SOURCE_DIR} --dictionary ${dictionary} --stamp ${stamp} ${sources}
    DEPENDS velto-rc ${sources} ${pictures}
    COMMENT "Compiling the resource sources" VERBATIM)
  set(velto_${layer}_generated ${stamp} ${generated} PARENT_SCOPE)
  set(velto_${layer}_generated_root ${out} PARENT_SCOPE)
endfunction()

# Resource sources of a test program (all in one folder), compiled into a
# folder of its own: the program gets their generated C++ and, through
# register_test_resources() of resources/test_resources.h, their compiled
# windows, forms and grids, beside the program's own. With BYTES_ONLY it gets
# the compiled resources alone, for a test of a layer below the records.
function(velto_test_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "BYTES_ONLY" "" "")
  set(sources ${arg_UNPARSED_ARGUMENTS})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources)
  set(stamp ${out}/velto-rc.stamp)
  set(generated ${out}/resources/test_resources.cpp)
  set(byproducts ${out}/resources/test_resources.h)
  foreach(source ${sources})
    get_filename_component(unit ${source} NAME_WE)
    list(APPEND byproducts ${out}/${unit}.h)
    if(arg_BYTES_ONLY)
      list(APPEND byproducts ${out}/${unit}.cpp)
    else()
      list(APPEND generated ${out}/${unit}.cpp)
    endif()
  endforeach()
  list(GET sources 0 first)
  get_filename_component(root ${first} DIRECTORY)
  add_custom_command(OUTPUT ${stamp} BYPRODUCTS ${generated} ${byproducts}
    COMMAND velto-rc --out ${out} --root ${root} --resources test_resources --stamp ${stamp} ${sources}
    DEPENDS velto-rc ${sources}
    COMMENT "Compiling the resource sources of ${target}" VERBATIM)
  target_sources(${target} PRIVATE ${stamp} ${generated})
  target_include_directories(${target} PRIVATE ${out})
endfunction()
