# PIC test programs assembled with gputils when the tests are built: each
# source becomes <build>/fixtures/gpasm/<name>.hex, and the test target gets
# that folder as FENNICK_GPASM_DIR (tests/support/gpasm_fixture.h finds a
# program there). Without gpasm nothing is assembled and those tests skip.
find_program(FENNICK_GPASM gpasm)

function(fennick_gpasm target)
  set(out_dir ${CMAKE_BINARY_DIR}/fixtures/gpasm)
  target_compile_definitions(${target} PRIVATE "FENNICK_GPASM_DIR=::fennick::test::GpasmDir()")
  if(NOT FENNICK_GPASM)
    message(STATUS "gpasm not found: the PIC programs of ${target} are not assembled")
    return()
  endif()
  set(hexes)
  foreach(src ${ARGN})
    get_filename_component(src ${src} ABSOLUTE)
    get_filename_component(name ${src} NAME_WE)
    set(hex ${out_dir}/${name}.hex)
    add_custom_command(OUTPUT ${hex}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${FENNICK_GPASM} -q -a inhx32 -o ${hex} ${src}
      DEPENDS ${src}
      WORKING_DIRECTORY ${out_dir}
      VERBATIM)
    list(APPEND hexes ${hex})
  endforeach()
  add_custom_target(${target}_gpasm DEPENDS ${hexes})
  add_dependencies(${target} ${target}_gpasm)
endfunction()
