# The starter data of a new archive (resources/starter/*.txt) is built into the
# database layer as text, which is read and checked when an archive is made.
function(velto_starter_data target)
  set(folder ${CMAKE_SOURCE_DIR}/resources/starter)
  file(GLOB files CONFIGURE_DEPENDS ${folder}/*.txt)
  set(out ${CMAKE_BINARY_DIR}/generated/starter/starter_files.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DOUT=${out} -P ${CMAKE_SOURCE_DIR}/cmake/EmbedStarter.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/EmbedStarter.cmake
    COMMENT "Building in the starter data" VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
