# brannoc_embed(TARGET DIR [FILE...]): a static library holding every file of DIR and the further files byte for
# byte, reachable through BrannocEmbedded(name, &size) (see app/Embedded.h).
function(brannoc_embed target dir)
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*)
  list(APPEND files ${ARGN})
  set(out ${CMAKE_BINARY_DIR}/embedded/${target}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DFILES="${files}" -P ${CMAKE_SOURCE_DIR}/cmake/EmbedWrite.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/EmbedWrite.cmake
    COMMENT "Embedding ${dir} ${ARGN}")
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
